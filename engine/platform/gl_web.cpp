#include <epoxy/gl.h>

#include <string>
#include <vector>

#undef glShaderSource

namespace engine::gl {

// Every shader starts "#version 330 core"; GLSL ES 3.00 has the same language for what the
// renderer uses, with default precisions to declare.
void ShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths) {
    std::string text;
    for (GLsizei i = 0; i < count; ++i)
        text += lengths && lengths[i] >= 0 ? std::string(strings[i], size_t(lengths[i])) : std::string(strings[i]);
    const std::string desktop = "#version 330 core";
    const char* es = "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n";
    if (text.rfind(desktop, 0) == 0) text = es + text.substr(desktop.size());
    const GLchar* s = text.c_str();
    glShaderSource(shader, 1, &s, nullptr);
}

}  // namespace engine::gl
