// Actor contact: touch threads and hit spheres between actors.
#pragma once

/// The contact pass of the frame: touch threads, hit spheres, roll-backs.
void Scene_UpdateEntityPositions(void);
