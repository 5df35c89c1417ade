// Heap allocations of the benchmark program so far (its operator new counts them).
#pragma once

long long heapallocations();
