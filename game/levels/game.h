#pragma once
// Game: the object that runs one level and keeps its resume save. This is
// its smallest form: the robot asks it to save when it respawns.

class Game {
public:
    Game() = default;
    virtual ~Game() = default;
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Writes the resume save.
    virtual void Save();
};

// The running Game; null while none runs.
extern Game* gGame;
