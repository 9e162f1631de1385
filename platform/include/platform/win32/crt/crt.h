// The pieces of the Microsoft C runtime whose behaviour differs from glibc's and that the program
// relies on.
#pragma once

#include "platform/win32/crt/crt_rand.h"
#include "platform/win32/crt/crt_string.h"
