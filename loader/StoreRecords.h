#pragma once
// Records of the data store that other subsystems hold copies of: a grid point (also the
// point a plot selection fixes) and the description of one imported variable.

namespace korva {

// One grid point. A parameter the grid does not hold keeps -1.0; only the first childCount
// entries of childGrids are valid.
struct RParam {
    double value[3] = {-1.0, -1.0, -1.0}; // t, x, y
    int childCount = 0;                   // 0 to 2
    int childGrids[2] = {-1, -1};
    int index = -1;
};

// Description of one imported variable; only the first gridCount entries of grids are valid.
struct SScalarTable {
    int number = 0;
    int parameters = 0;
    int independentParameters = 0;
    int parameterCount = 0;
    int gridCount = 0; // 0 to 3
    int grids[3] = {0, 0, 0};
    int tGrid = -1;
    int xGrid = -1;
    int yGrid = -1;
    int elementTable = -1;
    int selectionKind = 0;
    int selectionMask = 0;
};

} // namespace korva
