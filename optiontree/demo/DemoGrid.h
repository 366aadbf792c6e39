#pragma once

class COptionTree;

// Fills grid with one row of every kind (categories, nested rows, fixed text, drop-down list,
// edit fields of each sort, spinners, read-only and long-labelled rows), expands the branches
// and focuses a row. The grid must have been created.
void FillDemoGrid(COptionTree& grid);
