// Generators whose writers are not built yet. They keep their places in the command's
// order and write nothing, so a generation produces the outputs that are built.
#include "generation/generators.h"

namespace vx {

void Land_Classes_Generate() {}
void Water_Classes_Generate() {}
void Night_Lights_Generate() {}
void Vtp1_Lines_Generate() {}

}  // namespace vx
