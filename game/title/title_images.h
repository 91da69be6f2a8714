// Title images: the title's pictures and its HD backdrop.
#pragma once

/// Loads the title's HD backdrop from the folder in VQ_HD_BACKGROUNDS once
/// the title's reference picture exists; nothing without the folder.
void MenuCard_RefreshHdBackground(void);
