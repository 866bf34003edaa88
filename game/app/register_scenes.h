#pragma once
// Gives the scene catalogue the factory of every scene kind the game has.
// Called once while the application initialises, before the first scene
// is created. Kinds that already have a factory keep it.
void RegisterGameScenes();
