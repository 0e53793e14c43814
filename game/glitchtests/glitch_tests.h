#pragma once
// Makers of the glitch tests of the table, one per test name.

class CPU;

CPU* NewBossDoorTest();
CPU* NewBosses2Test();
CPU* NewEnergyTest();
CPU* NewCheckpointsTest();
CPU* NewVirusTest();
CPU* NewDripCrashTest();
CPU* NewSlamwallTest();
CPU* NewVelcroSpikesTest();
CPU* NewLeftEdgeTest();
CPU* NewGooSenseTest();
CPU* NewRedBeltsTest();
CPU* NewMapTest();
CPU* NewKeysTest();
CPU* NewTeleOffTest();
CPU* NewScriptsTest();
CPU* NewCancelsTest();
CPU* NewScriptBench();
