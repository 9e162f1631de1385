// What the program says about itself: its version and its maker's web pages. The resource script
// (version block), the build (the project's and the package's version, the package's home page)
// and the code (the update check, the links) all read them from here, so a new version or a moved
// page is one edit. Plain macros, so that the resource script's preprocessor reads them too.
#pragma once

#define PRODUCT_VERSION_MAJOR 3
#define PRODUCT_VERSION_MINOR 0
// The same version as text; the build checks that they agree.
#define PRODUCT_VERSION_TEXT "3.0"
#define PRODUCT_FILE_VERSION_TEXT "3.0.0.0"

// The maker's web host, and the pages on it that the program opens.
#define MAKER_HOST "www.quenfort.com"
#define PRODUCT_PAGE_PATH "/corvane-blocker-tool.php"
#define DOWNLOAD_PAGE_PATH "/download.php"
