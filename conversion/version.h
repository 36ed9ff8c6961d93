#pragma once
// The one version definition: the console tool, the window and its
// resource script all read it.

#define QELCONV_VERSION_MAJOR 1
#define QELCONV_VERSION_MINOR 0
#define QELCONV_VERSION_PATCH 0
#define QELCONV_VERSION_STRING "1.0.0"
