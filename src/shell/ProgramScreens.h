#pragma once

namespace shell {

// Registers every screen of the configuration program by name, once before the first switch.
void registerProgramScreens();

} // namespace shell
