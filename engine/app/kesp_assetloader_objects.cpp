// The loads of the asset kinds that fill an object.

#include "engine/app/kesp_assetloader.h"
#include "engine/sprites/kesp_image.h"
#include "engine/sprites/kesp_sprite.h"

void AssetLoader::LoadObject(Asset& asset, bool reload) {
    if (!asset.mObject) return;
    switch (asset.mKind) {
        case kSpriteBundle: {
            auto* bundle = static_cast<SpriteBundle*>(asset.mObject);
            if (reload && bundle->mLoaded) return;
            bundle->Load();
            break;
        }
        case kSprite: {
            auto* sprite = static_cast<Sprite*>(asset.mObject);
            if (reload && sprite->mTexture != -1) return;
            sprite->Load(asset.mFileName, 8888, true);
            break;
        }
        case kImage: {
            auto* image = static_cast<Image*>(asset.mObject);
            if (reload && image->mPixels) return;
            image->Load(asset.mFileName);
            break;
        }
        default:
            break;
    }
}
