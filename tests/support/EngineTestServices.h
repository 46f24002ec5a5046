#pragma once

#include "app/services/EngineServices.h"

// The engine's services for a test. Made: every process-wide module state
// back to a fresh process's, then `services` installed. Gone: every module
// back to a fresh process's state again (resource threads stopped first,
// then the image cache, sound, labels, device choice, platform state and
// resource paths). Declare it before the members that set state of their
// own (a game folder), so that it resets before they set up.
class EngineTestServices {
public:
    explicit EngineTestServices(const EngineServices& services = EngineServices()) {
        resetEngineServices();
        installEngineServices(services);
    }
    ~EngineTestServices() { resetEngineServices(); }
    EngineTestServices(const EngineTestServices&) = delete;
    EngineTestServices& operator=(const EngineTestServices&) = delete;
};
