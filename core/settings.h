#pragma once
// User settings in Resource/Vexmoria.Ini (section "Vexmoria"), the recent-projects list and
// the simulator folder found in the registry.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/registry.h"

namespace vx {

inline constexpr const char* Settings_Section = "Vexmoria";

// The main window shows the recent list as menu captions; until then nobody listens.
using Recent_Caption_Sink = std::function<void(int index, const std::string& caption)>;
void Set_Recent_Caption_Sink(Recent_Caption_Sink sink);

std::string Setting_Read(const std::string& key, const std::string& def);
// Writes one key at once. A file that cannot be written (read-only included) is left as it
// is: false, after message 35 the first time this run for that file.
bool Setting_Write(const std::string& key, const std::string& value);

void Settings_Read();
// Mode 2 removes path from the list; any other mode puts it at the top.
void MRU_Update(const std::string& path, int16_t mode);
void FS_Path_From_Registry(std::string& fs_path, int16_t& version);
void Reg_Read_String(Reg_Root root, const std::string& key_path, const std::string& value_name,
                     std::string& result);

}  // namespace vx
