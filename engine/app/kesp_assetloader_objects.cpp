// The loads of the asset kinds that fill an object.

#include "engine/app/kesp_app.h"
#include "engine/app/kesp_assetloader.h"
#include "engine/audio/kesp_sound.h"
#include "engine/sprites/kesp_image.h"
#include "engine/sprites/kesp_sprite.h"

// Each case casts mObject to the type its kind stands for, so kind and pointer must match, and the
// object must outlive the load because the asset does not own it. Every kind has its own sign of
// being loaded: a flag, a voice, pixels or a texture id. Without reload that sign is ignored and
// the object is loaded again.
void AssetLoader::LoadObject(Asset& asset, bool reload) {
    // An asset without an object loads nothing, yet its thread still marks it done, so loading
    // goes on.
    if (!asset.mObject) return;
    switch (asset.mKind) {
        case kSpriteBundle: {
            auto* bundle = static_cast<SpriteBundle*>(asset.mObject);
            if (reload && bundle->mLoaded) return;
            bundle->Load();
            break;
        }
        case kSound: {
            auto* sound = static_cast<Sound*>(asset.mObject);
            if (reload && sound->IsLoaded()) return;
            sound->Load(asset.mFileName, 10);
            break;
        }
        case kSoundStream: {
            auto* stream = static_cast<SoundStream*>(asset.mObject);
            if (reload && stream->IsLoaded()) return;
            stream->Load(asset.mFileName);
            break;
        }
        case kSoundLoop:
        case kSoundLoopID: {
            auto* loop = static_cast<SoundLoop*>(asset.mObject);
            // A loop that holds a voice counts as loaded.
            if (reload && loop->mLoopVoice.load()) return;
            String file = asset.mFileName;
            // Hexadecimal with the "0x" prefix, width 10.
            if (asset.mKind == kSoundLoopID) file.ParseLong(asset.mNumber, 0x52021);
            loop->Load(file);
            break;
        }
        case kSprite: {
            auto* sprite = static_cast<Sprite*>(asset.mObject);
            if (reload && sprite->mLoaded) return;
            sprite->Load(asset.mFileName, 8888, true);
            break;
        }
        case kImage: {
            auto* image = static_cast<Image*>(asset.mObject);
            if (reload && image->mPixels) return;
            image->Load(asset.mFileName);
            break;
        }
        case kTexture: {
            auto* texture = static_cast<int*>(asset.mObject);
            // Here -1 stands for no texture; any other id counts as loaded, 0 included.
            if (reload && *texture != -1) return;
            if (gAppPtr) *texture = gAppPtr->mGraphics.LoadTexture(asset.mFileName);
            break;
        }
        default:
            break;
    }
}
