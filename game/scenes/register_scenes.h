#pragma once
// Gives the scene catalogue the factories of the scene kinds of this
// layer (loading, pause, continue); the stage kinds register their own.
// Called once while the application initialises, before the first scene
// is created.
void RegisterGameScenes();
