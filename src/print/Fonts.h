#pragma once

// On Windows makes 宋体 the program's font; elsewhere maps the Windows font names the windows
// ask for (宋体, 黑体) onto the Chinese fonts installed. Call once after the application object exists.
void installFontSubstitutes();
