// Modal dialog boxes from resource templates, their controls' texts, and the
// common file-open dialog.
#pragma once

#include "win32/dialog_template.h"
#include "win32/types.h"

#ifndef CALLBACK
#define CALLBACK
#endif

using INT_PTR = LONG_PTR;
using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Notification codes in the high word of WM_COMMAND's first parameter.
constexpr WORD BN_CLICKED = 0;
constexpr WORD EN_CHANGE = 0x0300;

// Runs the dialog `templateName` of `instance` modally, owned by `owner` (a
// value that is no window of this program counts as none), until the procedure
// calls EndDialog; returns EndDialog's value, or -1 when the dialog cannot be
// made (no template, a bad template, no display).
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure,
                        LPARAM initParam);
BOOL EndDialog(HWND dialog, INT_PTR result);

// The first control of a running dialog with identifier `id`, or nullptr.
HWND GetDlgItem(HWND dialog, int id);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
// Copies at most size - 1 characters and the terminator; returns the characters
// copied. A size of 0 or less copies nothing.
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);

// The file-open dialog.
constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_EXPLORER = 0x00080000;

using LPOFNHOOKPROC = UINT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

struct OPENFILENAMEA {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCSTR lpstrFilter;
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPSTR lpstrFile;
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
  // Fields the later layout appended; read only when lStructSize covers them.
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
};
using LPOPENFILENAMEA = OPENFILENAMEA*;

// The size value of the layout without the appended fields (as the 32-bit
// platform measured it); accepted beside sizeof(OPENFILENAMEA).
constexpr DWORD OPENFILENAME_SIZE_VERSION_400A = 76;

// True when the user chose a file whose full path fits lpstrFile (then written
// there, with nFileOffset and nFileExtension); false for a cancel, a bad
// record, or a path that does not fit (the record is then left as it was).
BOOL GetOpenFileNameA(LPOPENFILENAMEA request);
