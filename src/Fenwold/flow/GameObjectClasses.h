#pragma once
// The game-object classes the factory can build, given to it once at start-up.
//
// The factory's rows start empty so that tests can give it just the classes they need; the
// program itself must be able to build every class a level's scripts name.

// Gives the factory every built game-object class; false when a row refused its class.
bool registerGameObjectClasses();
