// The script library: images, movies and texts.

#include "sound/Sound.h"
#include "vesk/ScriptLibrarySupport.h"
#include "vesk/VeskEngine.h"
#include "vesk/components/VeskFrameSet.h"
#include "vesk/components/VeskImage.h"
#include "vesk/components/VeskMovie.h"
#include "vesk/components/VeskText.h"

namespace scriptlib {

namespace {

VeskImage* imageArg(lua_State* L, int index) { return dynamic_cast<VeskImage*>(componentArg(L, index, VeskTypeImage)); }
// A TEXT argument: texts and the text inputs that carry the same code.
VeskTextBitmap* textComponentArg(lua_State* L, int index) {
    return veskTextComponent(componentArg(L, index, VeskTypeText));
}

VeskMovie* movieArg(lua_State* L, int index) { return dynamic_cast<VeskMovie*>(componentArg(L, index, VeskTypeMovie)); }

}  // namespace

// ---- images ---------------------------------------------------------------------------------------

int setImageSrc(lua_State* L) {
    VeskImage* image = imageArg(L, 1);
    std::optional<String> name = textArg(L, 2);
    if (!image || !name) return 0;
    image->setImage(engine()->getImage(*name));
    image->setSrc(*name);
    return 0;
}

int getImageSrc(lua_State* L) {
    VeskImage* image = imageArg(L, 1);
    return image ? text(L, image->src()) : nils(L, 1);
}

int setImageFlipped(lua_State* L) {
    if (VeskImage* image = imageArg(L, 1)) image->setFlipHorizontal(boolArg(L, 2));
    return 0;
}

// ---- movies ---------------------------------------------------------------------------------------

int playMovie(lua_State* L) {
    if (VeskMovie* movie = movieArg(L, 1)) movie->play();
    return 0;
}

int resetMovie(lua_State* L) {
    // The visible flag reads like "scaled": true unless given as false.
    if (VeskMovie* movie = movieArg(L, 1)) movie->reset(scaledArg(L, 2));
    return 0;
}

int playMovieFrameSet(lua_State* L) {
    // An absent frame set id matches no frame set: the current one restarts.
    if (VeskMovie* movie = movieArg(L, 1)) movie->playFrameSet(textArg(L, 2).value_or(String()));
    return 0;
}

int getMovieFrameSetId(lua_State* L) {
    VeskMovie* movie = movieArg(L, 1);
    VeskMovieFrameSet* set = movie ? movie->currentFrameSet() : nullptr;
    return set ? text(L, set->id()) : nils(L, 1);
}

int setFrameSetInterval(lua_State* L) {
    auto* set = dynamic_cast<VeskMovieFrameSet*>(componentArg(L, 1, VeskTypeFrameSet));
    if (set) set->setInterval(floatArg(L, 2));
    return 0;
}

// ---- texts ----------------------------------------------------------------------------------------

int setTextColour(lua_State* L) {
    if (VeskTextBitmap* t = textComponentArg(L, 1)) t->setTextColour(colourArg(L, 2));
    return 0;
}

int setText(lua_State* L) {
    VeskTextBitmap* t = textComponentArg(L, 1);
    std::optional<String> value = textArg(L, 2);
    if (t && value) t->setText(*value);
    return 0;
}

int getText(lua_State* L) {
    VeskObject* object = objectArg(L, 1, VeskTypeUnknown);
    if (!object || (object->type() != VeskTypeText && object->type() != VeskTypeTextInput)) return nils(L, 1);
    auto* t = dynamic_cast<VeskTextBitmap*>(object);
    return t ? text(L, t->text()) : nils(L, 1);
}

int setTextAppearSpeed(lua_State* L) {
    if (VeskTextBitmap* t = textComponentArg(L, 1)) t->setTextAppearSpeed(floatArg(L, 2));
    return 0;
}

int setFocusToTextInput(lua_State* L) {
    // Only objects registered with the text-input code; inputs made from XML
    // carry the text code and are not found here.
    VeskComponent* input = componentArg(L, 1, VeskTypeTextInput);
    if (input) engine()->focusTextInput(input, 0);
    return 0;
}

int haveAllLinesBeenPainted(lua_State* L) {
    VeskTextBitmap* t = textComponentArg(L, 1);
    return t ? boolean(L, t->haveAllLinesBeenPainted()) : nils(L, 1);
}

int nextTextPage(lua_State* L) {
    if (VeskTextBitmap* t = textComponentArg(L, 1)) t->nextTextPage();
    return 0;
}

// ---- sounds by name ------------------------------------------------------------------------------

// The number of the sound registered under a resource name ("sounds/click.ogg",
// or "sounds\\chime.ogg" for a sound of the sound atlas), -1 when none is.
// Sound numbers depend on which loader registers first; names do not.
int findSoundByName(lua_State* L) {
    std::optional<String> name = textArg(L, 1);
    lua_pushnumber(L, name ? findSound(*name) : -1);
    return 1;
}

// The music and effects volumes (0..1) from the game's options.
int setSoundVolumes(lua_State* L) {
    setCategoryVolumes(floatArg(L, 1), floatArg(L, 2));
    return 0;
}

}  // namespace scriptlib
