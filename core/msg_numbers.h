#pragma once
// Numbered messages (texts in Resource/FicErr.txt; English under the number + 500).

namespace vx::msg {

inline constexpr int Value_Refused = 1;
inline constexpr int Coord_Refused = 2;  // a latitude or longitude; the forms taken follow
inline constexpr int Cal_Point_Missing = 6;
inline constexpr int Cal_Points_Inconsistent = 7;
inline constexpr int Required_Entry_Missing = 9;
inline constexpr int Map_Not_8_Or_24 = 10;
inline constexpr int Nothing_Chosen = 12;
inline constexpr int Save_As_Same_File = 14;
inline constexpr int No_Project_File_Name = 16;
inline constexpr int Project_Name_Refused = 17;  // the reason follows
inline constexpr int Confirm_Delete_Object = 20;
inline constexpr int Display_Below_8_Bits = 23;
inline constexpr int Display_No_Raster = 24;
inline constexpr int Bad_Version = 30;
inline constexpr int Record_Missing = 31;
inline constexpr int Project_Exists = 32;
inline constexpr int Recent_Missing = 33;
inline constexpr int Image_Without_Texture = 37;
inline constexpr int Texture_Not_Square = 101;
inline constexpr int Texture_Name_Required = 103;
inline constexpr int No_Map_Bitmap = 107;
inline constexpr int Holes_Nesting_Failed = 120;
inline constexpr int Self_Crossing = 121;
inline constexpr int Holes_Outer_Missing = 122;  // two rings cross or touch
inline constexpr int Texture_Not_Convertible = 124;
inline constexpr int Holes_Failed = 129;
inline constexpr int Vertex_Outside_Image = 130;
inline constexpr int Link_Missing = 131;
inline constexpr int Coast_Not_Closed = 132;
inline constexpr int Ref_Name_Missing = 133;
// Added by this port.
inline constexpr int File_Damaged = 34;      // numbers that do not fit, impossible counts
inline constexpr int Save_Failed = 35;       // the file could not be written; old file kept
inline constexpr int Text_Not_Storable = 36; // a text holds a quote or a line break
inline constexpr int File_Unreadable = 38;   // a project or reference file cannot be opened
inline constexpr int Number_Not_Storable = 39; // a value its file text could not give back
inline constexpr int Map_Compressed = 40;      // a run-length compressed map bitmap
inline constexpr int Map_Too_Large = 41;       // more tiles or a longer row than the program holds
inline constexpr int Tile_Grid_Differs = 42;   // the map's tile grid is not the project's record 0062
inline constexpr int Map_Size_Differs = 43;    // the map's size is not the one the project was calibrated on
inline constexpr int File_Missing_Look = 44;   // a map or texture is not where the project says: look for it?
inline constexpr int Paths_Lost = 45;          // paths a Save As copy would no longer find
inline constexpr int Output_Not_Deleted = 140; // a previous generation output is held open
inline constexpr int Output_Missing = 141;     // a compiler ran but left no output file
inline constexpr int Layers_Capped = 142;      // a VTP data area held more than 31 layers
inline constexpr int Bgl_Names_Missing = 143;  // no BGL name to build the outputs from
inline constexpr int Beyond_World_Edge = 144;  // a generated object reaches past 90 N/S or 180 E/W
inline constexpr int Wholly_Beyond_World_Edge = 385;  // a generated object lies wholly past the edge: left out
inline constexpr int Objects_Left_Out = 145;
inline constexpr int Coast_Ends_Near = 146;     // coast ends a few pixels apart, not joined: named for the user to mend
inline constexpr int Flat_Polygon = 147;        // a polygon whose points lie on one line: named, left out   // objects with a value no generator can write: named, left out
inline constexpr int Texture_Too_Large = 170;   // a placed texture wider or higher than 32767 pixels
inline constexpr int Texture_Name_Refused = 180;  // a texture path with no valid file name
inline constexpr int Image_Without_Size = 181;    // a linked placed image of zero width or height
inline constexpr int Vtp1_Line_Zero_Width = 200;  // VTP1 lines of width 0, left out
inline constexpr int Class_Dir_Missing = 201;     // class cells but no class BGL folder
inline constexpr int Rings_Meet_Left_Out = 123;  // rings without nesting code that touch: named, left out
inline constexpr int Map_Past_Date_Line = 221;  // a calibration whose map edge lies past 180 E or W
inline constexpr int Cells_Off_World = 220;    // a calibration correction would push cells off the world
inline constexpr int Path_Not_Storable = 240;  // a path the file keeps holds a character Windows-1252 lacks
inline constexpr int Text_Too_Long = 260;      // a text longer than a project line can hold
inline constexpr int Tiles_Not_Written = 261;  // the temporary folder cannot take the map's tiles
inline constexpr int Tool_Path_Refused = 270;  // a path the outside tools cannot be given under wine
inline constexpr int Changed_Elsewhere = 275;  // the project file changed on disk since read or saved here
inline constexpr int Save_Lock_Unusable = 276;  // the save lock cannot be taken (lock file and cause): save without it?
inline constexpr int Generation_Busy = 280;     // input refused while a generation waits for a tool
inline constexpr int Generation_Ended = 281;    // the end of a generation: each step's result
inline constexpr int Generation_Stopped = 282;  // the end of a stopped generation: the tool, each step's result
inline constexpr int Open_Busy = 283;           // input refused while a project opens
inline constexpr int Save_Busy = 284;           // input refused while a project is saved
inline constexpr int Output_Not_Renamed = 290;  // a tool's output kept under its temporary name
// Found before any outside tool runs (one message rather than one per tool).
inline constexpr int Tools_Need_Wine = 340;        // the tools are Windows programs and wine is not on the PATH
inline constexpr int Wine_Prefix_Unusable = 341;   // WINEPREFIX names a folder wine cannot use
inline constexpr int Path_No_Drive = 342;          // a path in Windows form on a drive the prefix lacks
inline constexpr int Path_Windows_Form = 343;      // a path in Windows form (a drive letter) on a drive it has
inline constexpr int Output_Folder_Missing = 344;  // an output folder (or the class folder) does not exist
inline constexpr int Output_Folder_Read_Only = 345;  // a folder the generation writes in cannot be written
inline constexpr int Output_Is_Folder = 346;       // a folder stands where an output file goes
inline constexpr int Output_Name_Too_Long = 347;   // an output's name is longer than its file system takes
inline constexpr int Generation_Elsewhere = 348;   // another copy of the program generates from this program folder
inline constexpr int Program_Folder_Not_Writable = 354;  // the program folder cannot be written: no lock, no settings
inline constexpr int Instance_Lock_Unusable = 355;       // the instance lock file cannot be opened (another user's)
inline constexpr int Tools_Missing = 356;                // tools the generation runs are not in the program folder
inline constexpr int Simulator_Not_Answering = 357;      // the link's polls get no answer
inline constexpr int Places_Not_Own = 365;         // files not of the generation's kinds where it writes its files
// Files found again.
inline constexpr int Project_Saved_Elsewhere = 370;  // opened from another folder than its header's: paths taken there
inline constexpr int Map_Not_Bmp = 371;              // the file chosen for a missing map is no BMP map: choose again
inline constexpr int Project_Folder_Moved = 372;     // a plain save after the folder was renamed: save at its new place?
inline constexpr int Cal_Point_Beyond_Map = 373;     // a calibration point beyond the map's last pixel
inline constexpr int Vtp1_Line_Left_Out = 300;  // a VTP1 line whose band cannot be tiled: object, vertex, reason
inline constexpr int Vtp1_Band_Folds = 301;     // reason: the band's edges fold back, or a point has no position
inline constexpr int Vtp1_Cut_Misses = 302;     // reason: a tile cut does not meet both edges of the band

}  // namespace vx::msg
