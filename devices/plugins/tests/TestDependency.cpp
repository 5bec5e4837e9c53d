// A library that a test plug-in needs, placed where only the plug-in's search path finds it.
extern "C" __attribute__((visibility("default"))) int QVTestDependencyValue() { return 4711; }
