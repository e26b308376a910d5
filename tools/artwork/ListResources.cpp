// Prints "bundle file" for every picture of every bundle. CMake runs it at configure time, so the
// build knows the files the generator will write from the same plan the generator draws from.

#include "tools/artwork/ArtworkPlan.h"

#include <cstdio>

int main()
{
    using namespace kestrova::artwork;
    for (auto b : allBundles)
        for (const auto& set : resourcesOf (b))
            for (int frame = 0; frame < set.count; ++frame)
                std::printf ("%s %s\n", folderOf (b), set.fileName (frame).c_str());
    return 0;
}
