#include "game/levels/my_levels.h"

#include "game/levels/savegame.h"

void NubboHeader::Sync(SaveGame& save) {
    save.Sync(&number);
    save.Sync(&name);
    save.Sync(&tags);
    save.Sync(&a);
    save.Sync(&b);
    save.Sync(&c);
    save.Sync(&d);
}

bool RewriteNubbo(const String& from, const String& to, const String& newName, int number) {
    SaveGame save;
    save.mVersion = 16;
    if (!save.Loading(from)) return false;
    if (!save.mRoot || save.mRoot->mChildren.mCount < 1) return false;

    NubboHeader header;
    header.name = String("");
    save.StartChunk();
    header.Sync(save);
    save.EndChunk();

    if (newName.c()[0] != 0) header.name = newName;
    if (number != -2) header.number = number;

    // Rewrite the header in place and commit the tree as it was read: the
    // direction flips without Saving, which would discard the tree.
    SaveGame::Chunk* first = save.mRoot->mChildren[0];
    first->mData.Reset(true);
    save.mSaving = true;
    save.mCurrent = first;
    header.Sync(save);
    save.mCurrent = save.mRoot;
    save.Commit(to);
    return true;
}
