#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/tool_paths.h"

namespace vx {

// Splits a Windows command line into arguments as the Microsoft C runtime does:
// blanks and tabs separate, double quotes group, backslashes escape only quotes,
// and "" inside quotes gives a literal quote. The program name (first argument)
// takes quotes but no escapes, as on Windows; an unquoted one that names no file is
// extended, blank by blank, to the first longer prefix that names a file (a program
// folder with blanks), as Windows' process start does.
std::vector<std::string> Command_Line_Split(const std::string& cmd_line);

struct Run_Result {
  bool started = false;
  int exit_code = -1; // 128 + signal number when the program was killed
  int signal = 0;     // the signal that ended the program; 0 when it exited
  std::string error;  // why it could not be started
  // Stopped through its job (Job::Stop) before it ended by itself: its whole process group
  // was killed, or it was never started.
  bool stopped = false;
  // Outputs a tool under wine wrote under a plain temporary name (their own holds a name it
  // cannot spell) that could not then take their own: "temporary -> name: why".
  std::vector<std::string> unnamed;
};

// Starts the program of a Windows-style command line directly (never through a shell),
// with the caller's environment and current folder, in a process group of its own, and waits
// for it to end as a job named after the program (Job_Wait): off the caller's thread, with
// no time limit; a stop of the job kills the whole group (the wine processes included).
// However it ends, every process it started ends with it (Guarded_Run), those that left its
// group included, before this returns.
// A Windows ".exe" that cannot run natively is started through wine, with its path
// arguments in Windows form (Arg_For_Windows_Program); a path that cannot be given so
// refuses the start (`error` names it). An output to be made whose name the program cannot
// spell is given a plain name in the same folder and renamed to its own when the program ends.
Run_Result Process_Run_Wait(const std::string& cmd_line);

// For tests: called on the job's thread once a started program has ended and its job can no
// longer stop it, just before the program is reaped. nullptr: none.
void Set_Before_Reap(std::function<void()> hook);

// One argument of a Windows command line, between double quotes, so that Command_Line_Split
// (and a Windows program) gives it back unchanged: a quote is escaped, and backslashes are
// doubled before a quote and before the closing quote.
std::string Command_Line_Quote(const std::string& arg);

// The program of a Windows command line, between double quotes. A path that holds a quote,
// which no Windows command line can name, is named through a link of this run.
std::string Command_Line_Program(const std::string& program);

// An argument for a program that runs under wine: a path (an existing file or folder, or
// anything starting with '/') in the Windows form the prefix's drives give it, through a link
// of this run when that form cannot be spelled (Windows_Path_For_Tool); anything else unchanged.
Tool_Path Arg_For_Windows_Program(const std::string& arg);

// True when Process_Run_Wait starts `program` (a path) through wine: a Windows ".exe"
// that cannot run natively, with wine on the PATH.
bool Runs_Under_Wine(const std::string& program);

// Whether `program` (a path) is a Windows ".exe" that cannot run natively: one that needs wine.
bool Is_Windows_Program(const std::string& program);

// Whether wine is found on the PATH.
bool Wine_On_Path();

// Removes from `folder` the temporary outputs (the plain names a tool under wine wrote its
// outputs under) that a run killed meanwhile left there.
void Tool_Outputs_Sweep(const std::string& folder);

// A fresh plain name beside `path` (in its folder, its extension kept when plain) of the form
// Tool_Outputs_Sweep knows: for an output a tool writes before it takes its own name.
// Empty when none can be had.
std::string Tool_Output_Temp_Path(const std::string& path);

// A path to write into a file that `program` reads (a control file): in the form the
// program is given its arguments, the Windows form when it runs under wine.
Tool_Path Path_For_Program(const std::string& program, const std::string& path);

// The first of `program` itself, the current folder and `paths` (empty ones skipped) that
// could not be handed to `program`, as Process_Run_Wait would hand them; Ok() when none.
// Lets a caller say so before any tool runs.
Tool_Path Tool_Paths_Refusal(const std::string& program, const std::vector<std::string>& paths);

} // namespace vx
