#pragma once
// The page's GL: WebGL2, which is OpenGL ES 3.0. The desktop's GLSL 3.30 shaders are turned into
// GLSL ES 3.00 as they are handed to the driver (see gl_web.cpp).
#include <GLES3/gl3.h>

namespace engine::gl {
void ShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths);
}
#define glShaderSource ::engine::gl::ShaderSource
