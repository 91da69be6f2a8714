// The field item list opened with Triangle.
#pragma once

/// Opens the field item list (the caller then sets StateBlockFlags 0x4 and
/// GameFlags 0x9000).
void Inv_OpenEzuItemList(int mode);
