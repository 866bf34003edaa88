#pragma once
// Ctrl+C and SIGTERM in a terminal ask the game to end; the game thread
// polls the request once per loop pass.

namespace platform {

void InstallTerminationHandlers();
bool TerminationRequested();
void RequestTermination();  // also usable by tests
void ClearTerminationRequest();

}  // namespace platform
