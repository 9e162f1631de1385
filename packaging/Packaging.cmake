# What a desktop installation needs besides the program: the menu entry, icons, metainfo, polkit
# action and manual page of packaging/.
add_subdirectory(${CMAKE_CURRENT_LIST_DIR} packaging)
