// Resource ids, shared by the resource script and the program.
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_TAVREL_HOST_WIN_DIALOG 102
#define IDR_MAINFRAME 128
#define IDR_DEFAULT_INI 133
#define IDR_TRAY_MENU 4

#define IDC_RESUME_WAIT 4
#define IDC_CAR_UNIT_LINE 1000
#define IDC_HOST_LINE 1001
#define IDC_LINK_LINE 1002
#define IDC_DETAIL_TEXT 1003
#define IDC_SAVE_POSITION 1004
#define IDC_OPEN_INI 1005
#define IDC_ABOUT_SECOND_LINE 1006
#define ID_TRAY_EXIT 32773
#define ID_TRAY_AUTOSTART 32774

#define IDM_ABOUTBOX 0x0010
