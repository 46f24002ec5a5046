#pragma once

#include <string>

#include "platform/gfx/GfxDevice.h"

class AudioMixer;

// What the engine's process-wide services are wired to. The modules reach
// each other through hooks and factories (the graphics device, the sound
// output, the content hand-over, the labels); this struct says which of them
// a process installs, and installEngineServices() installs them all in one
// place. The defaults are a fresh process's: the recording graphics device,
// no sound output, nothing handed over, no labels. The game starts from
// EngineServices::game(); tests and benchmarks change what they need.
struct EngineServices {
    // The device the next back-buffer Graphics makes: Recording records
    // state changes and draw calls with no window (tests, tools); OpenGL is
    // OpenGL 3.3 core on the platform's native window.
    GfxBackend graphics = GfxBackend::Recording;

    // Where the sound module plays.
    enum class SoundOutput {
        None,    // the module is not started: sounds still register, nothing plays
        Device,  // the frame loop opens the audio device once the window exists,
                 // updates the module every frame, passes focus changes on and
                 // closes the device with the platform
        Mixer,   // the module runs at once on `mixer`, whose samples the caller
                 // pulls (tests, benchmarks); a null mixer is the no-device path
    };
    SoundOutput sound = SoundOutput::None;
    AudioMixer* mixer = nullptr;

    // The resource managers hand ".png"/".dds" bytes and atlas pages and
    // pictures to the image cache and ".ogg" bytes and sound atlases to the
    // sound module; the image cache loads a missing picture through
    // resource manager 0.
    bool contentHandlers = false;

    // Vector-font labels behind Graphics::drawText and the name on the
    // missing-picture placeholder, rendered into images; fonts and
    // "textStyle.xml" are read through resource manager 0.
    bool vectorLabels = false;

    // The program's folder, from which content and bundles are found
    // ("<parent>/res/...", bundles beside the program). Empty: the folder of
    // the running program. Tests and benchmarks point it at a game folder.
    std::string programFolder;

    // What the game installs: the OpenGL device, sound on the audio device,
    // content handed over, vector labels.
    static EngineServices game();
};

// Installs the services. Call before the platform starts (the sound output
// is taken up by platformInit, the device by the first Graphics) and before
// any resource manager thread runs. The defaults leave a fresh process as
// it is.
void installEngineServices(const EngineServices& services);

// The services' part of the game's shutdown, after the engine is gone and
// before the platform shuts down: the resource managers' threads end and
// free their atlases, and the telemetry loggers stop their clients.
void stopEngineServices();

// Puts every process-wide module state back to a fresh process's (tests),
// in the order ownership needs: resource threads stopped first (they hand
// content to the image cache and the sound module), then the content
// hand-over, the image cache (while the device still exists), the sound
// module, the labels, the scene engine's hooks, the device choice and
// display geometry, the platform state and key queue, and the resource
// paths. A Graphics the caller made is left to the caller, to be destroyed
// after this; the debug log's settings are left alone.
void resetEngineServices();
