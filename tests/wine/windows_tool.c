/* Stand-in for one of the outside Windows tools (bglc.exe, scasm.exe, ResampleV11.exe,
   tmfcompress.exe, tmf2bgl.exe), built with mingw-w64 and run under wine as the real ones
   are. TOOL names the tool it plays (a build definition). It opens every file it is given,
   on its command line and in its control file, as written, through CreateFileA; checks
   what the tool must receive (bglc.exe also opens its include files beside itself and
   checks its current folder); writes its output where it is told; and appends what it did
   to <its own path>.log, one line each: "run <tool> <argument count>", "open <path>",
   "write <path>", then "ok", or "fail <why>" (also on stderr) with exit code 2.
   A file <its own path>.mode changes what it does around its work: with a line "children" it
   first starts a copy of itself that waits for ever (a Windows child of the tool); with
   "hang" it waits for ever once its output is written, after writing its process id to
   <its own path>.hung; "hang N" does so on its run numbered N only (the runs in its log). */
#include <windows.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifndef TOOL
#error "TOOL names the tool"
#endif

static char log_path[MAX_PATH + 8];

static void Log(const char* fmt, ...)
{
  char line[4096];
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(line, sizeof line - 2, fmt, ap);
  va_end(ap);
  if (n < 0) return;
  if (n > (int)sizeof line - 3) n = (int)sizeof line - 3;
  line[n++] = '\r';
  line[n++] = '\n';
  HANDLE h = CreateFileA(log_path, FILE_APPEND_DATA, FILE_SHARE_READ, NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD done = 0;
  WriteFile(h, line, (DWORD)n, &done, NULL);
  CloseHandle(h);
}

static void Fail(const char* fmt, ...)
{
  char why[2048];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(why, sizeof why, fmt, ap);
  va_end(ap);
  Log("fail %s", why);
  fprintf(stderr, "%s: %s\n", TOOL, why);
  exit(2);
}

/* A path as a Windows program gets it from wine: "X:\..." with no forward slash. */
static void Check_Windows_Path(const char* what, const char* path)
{
  if (!(((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':' &&
        path[2] == '\\'))
    Fail("%s is not a Windows path: %s", what, path);
  if (strchr(path, '/')) Fail("%s holds a '/': %s", what, path);
  /* What wine gives a Windows-1252 program for a character that code page lacks. */
  if (strchr(path, '?')) Fail("%s holds a '?': %s", what, path);
}

/* The folder of a path, with its last backslash. */
static void Folder_Of(const char* path, char* out, size_t out_size)
{
  const char* sep = strrchr(path, '\\');
  size_t n = sep ? (size_t)(sep - path + 1) : 0;
  if (n >= out_size) Fail("path too long: %s", path);
  memcpy(out, path, n);
  out[n] = 0;
}

static int Ends_With_No_Case(const char* s, const char* tail)
{
  size_t a = strlen(s), b = strlen(tail);
  return a >= b && _stricmp(s + a - b, tail) == 0;
}

/* The whole file; fails the run when it cannot be opened or read. */
static char* Read_All(const char* path, DWORD* size)
{
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) Fail("cannot open %s (error %lu)", path, (unsigned long)GetLastError());
  DWORD n = GetFileSize(h, NULL);
  char* buf = (char*)malloc(n + 1);
  DWORD got = 0;
  if (!buf || !ReadFile(h, buf, n, &got, NULL) || got != n) Fail("cannot read %s", path);
  CloseHandle(h);
  buf[n] = 0;
  *size = n;
  Log("open %s", path);
  return buf;
}

static void Write_All(const char* path, const char* data, DWORD size)
{
  HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) Fail("cannot create %s (error %lu)", path, (unsigned long)GetLastError());
  DWORD done = 0;
  if (!WriteFile(h, data, size, &done, NULL) || done != size) Fail("cannot write %s", path);
  CloseHandle(h);
  Log("write %s", path);
}

/* Generated text files end every line with CR LF. */
static void Check_Crlf(const char* path, const char* text, DWORD size)
{
  if (size == 0) Fail("%s is empty", path);
  for (DWORD i = 0; i < size; ++i)
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) Fail("%s has a line without CR LF", path);
  if (text[size - 1] != '\n') Fail("%s does not end with a line end", path);
}

static void Check_Holds(const char* path, const char* text, const char* line)
{
  if (!strstr(text, line)) Fail("%s lacks \"%s\"", path, line);
}

/* The value of the control file's line "Key = value", its quotes removed. */
static void Control_Value(const char* path, const char* text, const char* key, char* out, size_t out_size)
{
  char head[128];
  snprintf(head, sizeof head, "\r\n%s = ", key);
  const char* at = strstr(text, head);
  if (!at) Fail("%s has no line %s", path, key);
  at += strlen(head);
  const char* end = strstr(at, "\r\n");
  size_t n = (size_t)(end - at);
  if (n >= 2 && at[0] == '"' && at[n - 1] == '"') {
    ++at;
    n -= 2;
  }
  if (n >= out_size) Fail("%s: %s is too long", path, key);
  memcpy(out, at, n);
  out[n] = 0;
}

static void Bglc(int argc, char** argv)
{
  if (argc != 3) Fail("takes a source and an output, got %d arguments", argc - 1);
  Check_Windows_Path("the source", argv[1]);
  Check_Windows_Path("the output", argv[2]);
  if (!Ends_With_No_Case(argv[1], ".asm")) Fail("the source is not an .asm file: %s", argv[1]);
  if (!Ends_With_No_Case(argv[2], ".bgl")) Fail("the output is not a .bgl file: %s", argv[2]);
  DWORD size = 0;
  char* src = Read_All(argv[1], &size);
  Check_Crlf(argv[1], src, size);
  Check_Holds(argv[1], src, "\r\ninclude TDFMacros.inc\r\ninclude TDFHeaders.inc\r\n");
  /* Its include files lie beside it, as they are shipped, and it starts in the user's folder. */
  char folder[MAX_PATH], include[MAX_PATH + 32], cwd[MAX_PATH];
  Folder_Of(log_path, folder, sizeof folder);
  for (int i = 0; i < 2; ++i) {
    snprintf(include, sizeof include, "%s%s", folder, i == 0 ? "TDFMacros.inc" : "TDFHeaders.inc");
    DWORD include_size = 0;
    free(Read_All(include, &include_size));
  }
  DWORD n = GetCurrentDirectoryA(MAX_PATH, cwd);
  if (n == 0 || n >= MAX_PATH) Fail("no current folder");
  Check_Windows_Path("the current folder", cwd);
  char out[MAX_PATH + 64];
  snprintf(out, sizeof out, "bglc stand-in output of %s\r\n", argv[1]);
  Write_All(argv[2], out, (DWORD)strlen(out));
}

static void Scasm(int argc, char** argv)
{
  if (argc != 4 || strcmp(argv[3], "-l") != 0) Fail("takes a script, an output and -l");
  Check_Windows_Path("the script", argv[1]);
  Check_Windows_Path("the output", argv[2]);
  DWORD size = 0;
  char* script = Read_All(argv[1], &size);
  Check_Crlf(argv[1], script, size);
  if (strncmp(script, "Header( 1 ", 10) != 0) Fail("%s does not start with its Header line", argv[1]);
  Check_Holds(argv[1], script, "\r\nSet( areamx 128 )\r\n");
  Check_Holds(argv[1], script, "\r\nEndA\r\n");
  char out[MAX_PATH + 64];
  snprintf(out, sizeof out, "scasm stand-in output of %s\r\n", argv[1]);
  Write_All(argv[2], out, (DWORD)strlen(out));
}

static void Resample(int argc, char** argv)
{
  if (argc != 2) Fail("takes the control file only, got %d arguments", argc - 1);
  Check_Windows_Path("the control file", argv[1]);
  DWORD size = 0;
  char* control = Read_All(argv[1], &size);
  Check_Crlf(argv[1], control, size);
  if (strncmp(control, "[Destination]\r\nLOD = 5\r\nDestDir = ", 34) != 0) Fail("%s: wrong head", argv[1]);
  Check_Holds(argv[1], control, "\r\nDestBaseFileName = landclass\r\n");
  Check_Holds(argv[1], control, "\r\n[Source]\r\n");
  if (!strstr(control, "\r\nType = ClassU8\r\n") && !strstr(control, "\r\nType = WaterClassU8\r\n"))
    Fail("%s: no class type line", argv[1]);
  Check_Holds(argv[1], control, "\r\nNumOfCellsPerLine = 257\r\nNumOfLines = 257\r\n");
  char dest[MAX_PATH], base[MAX_PATH], source_dir[MAX_PATH], source_file[MAX_PATH];
  Control_Value(argv[1], control, "DestDir", dest, sizeof dest);
  Control_Value(argv[1], control, "DestBaseFileName", base, sizeof base);
  Control_Value(argv[1], control, "SourceDir", source_dir, sizeof source_dir);
  Control_Value(argv[1], control, "SourceFile", source_file, sizeof source_file);
  Check_Windows_Path("DestDir", dest);
  Check_Windows_Path("SourceDir", source_dir);
  /* A Windows tool appends names to these folders. */
  if (dest[strlen(dest) - 1] != '\\' || source_dir[strlen(source_dir) - 1] != '\\')
    Fail("%s: a folder that does not end with a backslash", argv[1]);
  char raster_path[2 * MAX_PATH], tmf_path[2 * MAX_PATH];
  snprintf(raster_path, sizeof raster_path, "%s%s", source_dir, source_file);
  snprintf(tmf_path, sizeof tmf_path, "%s%s.tmf", dest, base);
  DWORD raster_size = 0;
  char* raster = Read_All(raster_path, &raster_size);
  if (raster_size != 257 * 257) Fail("%s holds %lu bytes, not 257 x 257", raster_path, (unsigned long)raster_size);
  Write_All(tmf_path, raster, raster_size);
}

/* tmfcompress.exe and tmf2bgl.exe: the first file's bytes into the second. */
static void Copy_Tool(int argc, char** argv, const char* in_tail, const char* out_tail)
{
  if (argc != 3) Fail("takes an input and an output, got %d arguments", argc - 1);
  Check_Windows_Path("the input", argv[1]);
  Check_Windows_Path("the output", argv[2]);
  if (!Ends_With_No_Case(argv[1], in_tail)) Fail("the input is not %s: %s", in_tail, argv[1]);
  if (!Ends_With_No_Case(argv[2], out_tail)) Fail("the output is not %s: %s", out_tail, argv[2]);
  DWORD size = 0;
  char* data = Read_All(argv[1], &size);
  if (size != 257 * 257) Fail("%s holds %lu bytes, not the raster's", argv[1], (unsigned long)size);
  Write_All(argv[2], data, size);
}

/* Whether <own path>.mode holds the line `what`. */
static int Mode_Says(const char* own, const char* what)
{
  char path[MAX_PATH + 8];
  snprintf(path, sizeof path, "%s.mode", own);
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) return 0;
  char text[256] = {0};
  DWORD got = 0;
  ReadFile(h, text, sizeof text - 1, &got, NULL);
  CloseHandle(h);
  return strstr(text, what) != NULL;
}

/* Whether this run hangs: "hang" alone in <own path>.mode on every run, "hang N" on run N. */
static int Hangs_Now(const char* own)
{
  char path[MAX_PATH + 8], text[256] = {0};
  snprintf(path, sizeof path, "%s.mode", own);
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) return 0;
  DWORD got = 0;
  ReadFile(h, text, sizeof text - 1, &got, NULL);
  CloseHandle(h);
  const char* line = strstr(text, "hang");
  if (!line) return 0;
  if (line[4] != ' ') return 1;
  const int wanted = atoi(line + 5);
  /* The runs so far, this one included: its log's lines "run ...". */
  DWORD size = 0;
  h = CreateFileA(log_path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) return 0;
  size = GetFileSize(h, NULL);
  char* log = (char*)calloc(size + 1, 1);
  got = 0;
  if (log) ReadFile(h, log, size, &got, NULL);
  CloseHandle(h);
  int runs = 0;
  for (const char* at = log; at && (at = strstr(at, "run ")) != NULL; at += 4)
    runs += at == log || at[-1] == '\n';
  free(log);
  return runs == wanted;
}

/* A copy of itself that waits for ever: a Windows child the tool leaves behind. */
static void Start_Child(const char* own)
{
  char cmd[MAX_PATH + 32];
  snprintf(cmd, sizeof cmd, "\"%s\" --child", own);
  STARTUPINFOA si;
  PROCESS_INFORMATION pi;
  memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  if (!CreateProcessA(NULL, cmd, NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
    Fail("cannot start a child (error %lu)", (unsigned long)GetLastError());
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  Log("child %lu", (unsigned long)pi.dwProcessId);
}

/* Says it hangs (written whole under another name first), then waits for ever. */
static void Hang(const char* own)
{
  char tmp[MAX_PATH + 16], marker[MAX_PATH + 16], text[32];
  snprintf(tmp, sizeof tmp, "%s.hung.tmp", own);
  snprintf(marker, sizeof marker, "%s.hung", own);
  snprintf(text, sizeof text, "%lu\n", (unsigned long)GetCurrentProcessId());
  HANDLE h = CreateFileA(tmp, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h != INVALID_HANDLE_VALUE) {
    DWORD done = 0;
    WriteFile(h, text, (DWORD)strlen(text), &done, NULL);
    CloseHandle(h);
    MoveFileExA(tmp, marker, MOVEFILE_REPLACE_EXISTING);
  }
  for (;;) Sleep(INFINITE);
}

int main(int argc, char** argv)
{
  if (argc == 2 && strcmp(argv[1], "--child") == 0)
    for (;;) Sleep(INFINITE);
  DWORD n = GetModuleFileNameA(NULL, log_path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 3;
  /* No log without a path the program can spell: the test finds no run. */
  if (strchr(log_path, '?')) {
    fprintf(stderr, "%s: its own path holds a '?': %s\n", TOOL, log_path);
    return 3;
  }
  char own[MAX_PATH + 8];
  strcpy(own, log_path);
  strcat(log_path, ".log");
  Log("run %s %d", TOOL, argc - 1);
  if (Mode_Says(own, "children")) Start_Child(own);
  if (strcmp(TOOL, "bglc.exe") == 0) {
    Bglc(argc, argv);
  } else if (strcmp(TOOL, "scasm.exe") == 0) {
    Scasm(argc, argv);
  } else if (strcmp(TOOL, "ResampleV11.exe") == 0) {
    Resample(argc, argv);
  } else if (strcmp(TOOL, "tmfcompress.exe") == 0) {
    Copy_Tool(argc, argv, "\\landclass.tmf", "\\LWCcompress.tmf");
  } else if (strcmp(TOOL, "tmf2bgl.exe") == 0) {
    Copy_Tool(argc, argv, "\\LWCcompress.tmf", ".bgl");
  } else {
    Fail("unknown tool");
  }
  Log("ok");
  if (Hangs_Now(own)) Hang(own);
  return 0;
}
