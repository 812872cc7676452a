#pragma once
// Windows numbers that the program's handlers and messages use, kept as they are so that
// message-file entries and handler logic read the same as on the original system.

namespace vx {

// Message-box button sets and icons (flags are set + icon).
inline constexpr int MB_OK = 0, MB_OKCANCEL = 1, MB_ABORTRETRYIGNORE = 2, MB_YESNOCANCEL = 3,
                     MB_YESNO = 4, MB_RETRYCANCEL = 5;
inline constexpr int MB_ICONSTOP = 16, MB_ICONQUESTION = 32, MB_ICONEXCLAMATION = 48,
                     MB_ICONINFORMATION = 64;

// Message-box answers.
inline constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6,
                     IDNO = 7;

// Mouse-pointer shapes.
inline constexpr int Pointer_Default = 0, Pointer_Cross = 2, Pointer_Move = 5, Pointer_Size_NESW = 6,
                     Pointer_Size_NS = 7, Pointer_Size_NWSE = 8, Pointer_Size_WE = 9,
                     Pointer_Hourglass = 11;

// Mouse buttons and shift state.
inline constexpr int Button_Left = 1, Button_Right = 2, Button_Middle = 4;
inline constexpr int Shift_Shift = 1, Shift_Ctrl = 2, Shift_Alt = 4;

// Virtual-key codes of the numeric keypad and of the main keyboard's plus and minus keys,
// which Windows tells apart.
inline constexpr int VK_NUMPAD0 = 96, VK_MULTIPLY = 106, VK_ADD = 107, VK_SUBTRACT = 109, VK_DECIMAL = 110,
                     VK_DIVIDE = 111, VK_OEM_PLUS = 187, VK_OEM_MINUS = 189;

// File dialog actions.
inline constexpr int Dialog_Open = 1, Dialog_Save_As = 2;

}  // namespace vx
