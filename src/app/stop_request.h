// What the user asked of a long job (a compile, Delete's removal) when it looked: the app, which
// alone reads keys, answers the look, so the job never sees the key queue.
#pragma once

enum class StopRequest { None, Stop, StopAndLeave };

// What the job is doing when it looks: a map read before its compile stops on more keys
// than a job under way.
enum class StopWhile { Running, Reading };

// The job's look; none where nothing can stop it but its end.
using StopCheck = StopRequest (*)(StopWhile doing);
