#pragma once

namespace platform {

// Gives the heap that malloc holds free back to the system once the loop has nothing else to do: after
// a page has loaded or a movie has gone, much of what they used is free but stays in malloc's arenas
// (one per thread that allocated), where it counts as the app's memory. Requests until then are one.
class GtkMemoryTrim {
  public:
    static void soon();
};

}  // namespace platform
