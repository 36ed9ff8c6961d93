#pragma once
// Shared by the resource script and the code. The icon has the lowest ID so
// that Explorer shows it for the file.
#define IDI_APPLICATION_ICON 1
