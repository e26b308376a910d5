// Reads one command per line on stdin and answers with one line on stdout, so that tests can
// drive real processes that hold, write and read shared memory (and die at a chosen moment).
//
//   open NAME SIZE            -> "ok ID" | "unattached"
//   write ID OFFSET BYTE      -> "ok"
//   read ID OFFSET            -> the byte's value
//   close ID                  -> "ok"
//   ping                      -> "pong"
//   exit                      -> (no answer; the process ends)
// Bus commands are listed in BusCommands.h.

#include "platform/NamedSharedMemory.h"
#include "tools/probes/BusCommands.h"

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace
{
std::map<int, std::unique_ptr<kestrova::platform::NamedSharedMemory>> segments;
int nextSegmentId = 0;

uint8_t* byteAt (int id, std::size_t offset)
{
    auto found = segments.find (id);
    if (found == segments.end() || ! found->second->isAttached() || offset >= found->second->size())
        return nullptr;
    return static_cast<uint8_t*> (found->second->data()) + offset;
}

std::string runSegmentCommand (const std::string& command, std::istringstream& args)
{
    if (command == "open")
    {
        std::string name;
        std::size_t size = 0;
        args >> name >> size;
        auto memory = std::make_unique<kestrova::platform::NamedSharedMemory> (name, size);
        if (! memory->isAttached())
            return "unattached";
        segments[nextSegmentId] = std::move (memory);
        return "ok " + std::to_string (nextSegmentId++);
    }
    if (command == "write")
    {
        int id = -1, value = 0;
        std::size_t offset = 0;
        args >> id >> offset >> value;
        auto* byte = byteAt (id, offset);
        if (byte == nullptr)
            return "error";
        *byte = static_cast<uint8_t> (value);
        return "ok";
    }
    if (command == "read")
    {
        int id = -1;
        std::size_t offset = 0;
        args >> id >> offset;
        auto* byte = byteAt (id, offset);
        return byte == nullptr ? "error" : std::to_string (*byte);
    }
    if (command == "close")
    {
        int id = -1;
        args >> id;
        return segments.erase (id) == 1 ? "ok" : "error";
    }
    return {};
}
} // namespace

int main()
{
    std::string line;
    while (std::getline (std::cin, line))
    {
        std::istringstream args (line);
        std::string command;
        args >> command;

        if (command == "exit")
            break;

        std::string answer = command == "ping" ? "pong" : runSegmentCommand (command, args);
        if (answer.empty())
            answer = kestrova::probe::runBusCommand (command, args);
        if (answer.empty())
            answer = "unknown";

        std::cout << answer << std::endl;
    }

    segments.clear();
    return 0;
}
