#pragma once
// The object selection and the exits of the object sub-tools: the one path by which Escape,
// the tool buttons, deletion and a change of mode leave the current step.
#include <cstdint>

namespace vx {

// Clears the sub-tool flags; the selection itself stays.
void Selection_Reset_Short();
// Clears the sub-tool flags, the pending single redraw and the selection.
void Edit_State_Reset();
// Draws the object that waits for a redraw, if any.
void Obj_Redraw_Pending();
// Ends one step of the current object sub-tool (only while a map is shown).
void Sub_Tool_End();
// Ends every pending step: a running extension first becomes a point selection, which the
// second step then ends.
void Selection_End_All();
// The one way the selected object changes (Tab, a pick, a new object, the link's New line,
// a deletion): an armed sub-tool and the selected point belong to the object they were
// picked on, so they end here with their marks, and the object becomes Sel_Object.
void Selected_Object_Change(int32_t obj);
// Whether Sel_Point is a vertex of Sel_Object: every step that edits Sel_Point asks first.
bool Sel_Point_In_Sel_Object();

}  // namespace vx
