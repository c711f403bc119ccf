#pragma once
// What was wrong with the FourCC list ("data\4CC.txt") at its last reading: empty when it
// was whole. Without the list every card looks unable to do compressed textures, so a
// start-up that finds no device names the file through this.
// The text stays valid until the next reading.
const char* fourCCFileFault();
