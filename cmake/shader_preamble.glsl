#ifdef GL_SPIRV
// The Metal build goes through SPIR-V: slots as SDL's GPU API numbers them.
#extension GL_ARB_shading_language_420pack : require
#define SLOT(n) layout(binding = n)
#else
#define SLOT(n)
#endif
