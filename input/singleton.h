// One instance of a class for the whole program, made on first use and
// deleted at exit. GUI thread only: the first use is not guarded.
#pragma once

#include <memory>

namespace Velox {
namespace System {

template <class Held> class singleton {
public:
    static Held& Get() {
        static std::unique_ptr<Held> instance(new Held);
        return *instance;
    }
};

} // namespace System
} // namespace Velox
