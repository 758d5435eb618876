/*
 * Draws a scene with OpenGL, either to the window, to a screenshot, or as small pictures of single
 * models. The GL objects live in Renderer::Impl, so a GL context must be current from construction
 * to destruction. DrawFrame is the shared path of Render and Capture: it draws into whatever
 * framebuffer is bound on entry, camera by camera, then the screen canvases over them. Picture is
 * a separate, shorter path that reuses the mesh shader and the uploaded meshes with fixed lights.
 * Passes hand GL state on to each other, so the order of enables, masks and blend functions
 * matters.
 */
#include "engine/render/renderer.h"

#include "engine/platform/engine_systems.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/platform/screen.h"
#include "engine/ui/graphics.h"
#include "engine/ui/sprite.h"

namespace engine {

namespace {

const char* kLightingGLSL = R"(
uniform vec3 uKeyDir;
uniform vec3 uKeyColor;
uniform vec3 uFillDir;
uniform vec3 uFillColor;
uniform vec3 uAmbient;
uniform vec3 uCamPos;
uniform vec4 uFog;       // rgb, enabled
uniform vec2 uFogRange;  // start, end
vec3 Light(vec3 albedo, vec3 n) {
    float k = max(dot(n, -uKeyDir), 0.0);
    float f = max(dot(n, -uFillDir), 0.0);
    return albedo * (uAmbient + uKeyColor * k + uFillColor * f);
}
vec3 Fog(vec3 c, vec3 world) {
    float d = distance(world, uCamPos);
    float t = clamp((d - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
    return mix(c, uFog.rgb, t * uFog.a);
}
)";

// Faceted meshes have one normal per face, so lighting and fog per vertex look the same as per
// pixel and cost far less on a software rasteriser.
const char* kMeshVS = R"(
layout(location=0) in vec3 aPos;
layout(location=1) in vec3 aNormal;
layout(location=2) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform vec4 uTint;
uniform int uUnlit;
out vec4 vColor;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vec3 n = normalize(uNormalMat * aNormal);
    vec3 albedo = aColor.rgb * uTint.rgb;
    vec3 c = uUnlit == 1 ? albedo : Light(albedo, n);
    vColor = vec4(Fog(c, w.xyz), aColor.a * uTint.a);
    gl_Position = uViewProj * w;
})";

// Shared by the mesh and sea programs, so both vertex shaders must output a finished colour named
// vColor.
const char* kMeshFS = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; })";

// Positions are already in clip space. Setting z equal to w puts the triangle at depth 1, the far
// plane, so it shows just where nothing nearer was drawn.
const char* kSkyVS = R"(#version 330 core
layout(location=0) in vec2 aPos;
uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
out vec3 vDir;
void main() {
    vec4 p = uInvViewProj * vec4(aPos, 1.0, 1.0);
    vDir = p.xyz / p.w - uCamPos;  // linear across the screen on the far plane
    gl_Position = vec4(aPos, 1.0, 1.0);
})";

// Blends from the horizon colour up or down by height, with exponent 1 / uSharp: at sharpness 2 a
// height of 0.25 is already half way to the top colour. uSunDir points towards the sun, unlike the
// light directions. The sun disc is full within uSunSize * 2.6 radians and gone at uSunSize *
// 3.14159, with a soft halo around it. Stars hash the direction in cells; at uStars 1 roughly 1.5%
// of cells pass the threshold, and they fade in between heights 0.05 and 0.3.
const char* kSkyFS = R"(#version 330 core
in vec3 vDir;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBottom;
uniform float uSharp;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform float uSunSize;
uniform float uStars;
out vec4 fragColor;
float Hash(vec3 p) { return fract(sin(dot(p, vec3(12.9898, 78.233, 37.719))) * 43758.5453); }
void main() {
    vec3 dir = normalize(vDir);
    float y = dir.y;
    vec3 c = y >= 0.0 ? mix(uHorizon, uTop, pow(clamp(y, 0.0, 1.0), 1.0 / max(uSharp, 0.01)))
                      : mix(uHorizon, uBottom, pow(clamp(-y, 0.0, 1.0), 1.0 / max(uSharp, 0.01)));
    if (uSunSize > 0.0) {
        float s = dot(dir, normalize(uSunDir));
        float disc = smoothstep(cos(uSunSize * 3.14159), cos(uSunSize * 2.6), s);
        c += uSunColor * (disc + pow(max(s, 0.0), 48.0) * 0.35);
    }
    if (uStars > 0.0 && y > 0.05) {
        vec3 cell = floor(dir * 220.0);
        float h = Hash(cell);
        if (h > 1.0 - 0.015 * uStars) c += vec3(0.9) * smoothstep(0.05, 0.3, y) * (h - (1.0 - 0.015 * uStars)) / (0.015 * uStars);
    }
    fragColor = vec4(c, 1.0);
})";

// The sea is shaded per vertex: cheap on a software rasteriser and in keeping with the low-poly look.
const char* kSeaVS = R"(
layout(location=0) in vec2 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform float uTime;
uniform vec3 uWave;  // height, length, speed
uniform vec4 uShallow;
uniform vec4 uDeep;
out vec4 vColor;
float H(vec2 p) {
    float k = 6.28318 / max(uWave.y, 0.01);
    float t = uTime * uWave.z;
    return uWave.x * (sin(p.x * k + t) * 0.6 + sin((p.x * 0.6 + p.y) * k * 0.8 + t * 1.3) * 0.4 + sin(p.y * k * 1.7 - t * 0.7) * 0.25);
}
void main() {
    vec4 w = uModel * vec4(aPos.x, 0.0, aPos.y, 1.0);
    float e = 0.1;
    float h = H(w.xz);
    float hx = H(w.xz + vec2(e, 0.0)), hz = H(w.xz + vec2(0.0, e));
    w.y += h;
    vec3 n = normalize(vec3(h - hx, e, h - hz));
    vec3 v = normalize(uCamPos - w.xyz);
    float fres = pow(1.0 - max(dot(n, v), 0.0), 3.0);
    vec4 base = mix(uDeep, uShallow, clamp(0.35 + 0.65 * (1.0 - fres), 0.0, 1.0));
    vec3 c = Light(base.rgb, n);
    vec3 r = reflect(uKeyDir, n);
    c += uKeyColor * pow(max(dot(r, v), 0.0), 60.0) * 0.6;
    vColor = vec4(Fog(c, w.xyz), mix(base.a, 1.0, fres * 0.5));
    gl_Position = uViewProj * w;
})";

// No model matrix: the quads are built in world space on the CPU for each camera.
const char* kFxVS = R"(#version 330 core
layout(location=0) in vec3 aPos;
layout(location=1) in vec2 aUv;
layout(location=2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() { vUv = aUv; vColor = aColor; gl_Position = uViewProj * vec4(aPos, 1.0); })";

// The mode numbers must match those passed to flush in DrawFrame. For lines, u runs along the
// length and v across the width. Stripes alternate between alpha 0.55 and 1.0 in each unit of u,
// then fade at the edges; glow falls from the middle line to nothing at the edges.
const char* kFxFS = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform int uMode;  // 0 particle, 1 solid line, 2 stripes, 3 glow
out vec4 fragColor;
void main() {
    float a = 1.0;
    if (uMode == 0) {
        float d = length(vUv * 2.0 - 1.0);
        a = 1.0 - smoothstep(0.35, 1.0, d);
    } else if (uMode == 2) {
        a = 0.55 + 0.45 * step(0.5, fract(vUv.x));
        a *= 1.0 - pow(abs(vUv.y * 2.0 - 1.0), 4.0);
    } else if (uMode == 3) {
        float core = 1.0 - abs(vUv.y * 2.0 - 1.0);
        a = pow(core, 1.5) * (0.8 + 0.2 * sin(vUv.x * 6.28318));
    }
    fragColor = vec4(vColor.rgb, vColor.a * a);
})";

// The UI samples every atlas page from one array texture, so a canvas is drawn in a few calls
// however its pictures and glyphs are spread over the pages.
const char* kUiVS = R"(#version 330 core
layout(location=0) in vec3 aPos;
layout(location=1) in vec2 aUv;
layout(location=2) in vec4 aColor;
layout(location=3) in float aPage;
uniform mat4 uMVP;
out vec2 vUv;
out vec4 vColor;
flat out float vPage;
void main() { vUv = aUv; vColor = aColor; vPage = aPage; gl_Position = uMVP * vec4(aPos, 1.0); })";

// The small 3D image scaled up over the whole frame (a textured triangle: cheaper than a
// scaling blit in software rasterisers).
const char* kUpscaleVS = R"(#version 330 core
layout(location=0) in vec2 aPos;
out vec2 vUv;
void main() { vUv = aPos * 0.5 + 0.5; gl_Position = vec4(aPos, 0.0, 1.0); })";

// The smoothing comes from the linear filter set on the scene texture in EnsureSceneTarget, not
// from the shader.
const char* kUpscaleFS = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = texture(uTex, vUv); })";

// The page is passed flat because a value interpolated between layers would pick the wrong
// picture, so all three vertices of a triangle must carry the same page.
const char* kUiFS = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
flat in float vPage;
uniform highp sampler2DArray uTex;
out vec4 fragColor;
void main() { fragColor = texture(uTex, vec3(vUv, vPage)) * vColor; })";

// A failed compile is logged and the shader id returned all the same, so the failure goes on to
// the link step in Program instead of stopping the renderer. The log text is cut to the buffer
// size.
GLuint Compile(GLenum type, const std::string& src) {
    GLuint s = glCreateShader(type);
    const char* c = src.c_str();
    glShaderSource(s, 1, &c, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[2048];
        glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
        log::Error("shader compile failed: {}", buf);
    }
    return s;
}

// Links the two stages and returns the program id even when linking fails, with the error in the
// log. The caller owns the program.
GLuint Program(const std::string& vs, const std::string& fs) {
    GLuint p = glCreateProgram();
    GLuint a = Compile(GL_VERTEX_SHADER, vs), b = Compile(GL_FRAGMENT_SHADER, fs);
    glAttachShader(p, a);
    glAttachShader(p, b);
    glLinkProgram(p);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buf[2048];
        glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
        log::Error("shader link failed: {}", buf);
    }
    // The shaders stay attached, so GL marks them now and frees them together with the program;
    // nobody has to keep their ids.
    glDeleteShader(a);
    glDeleteShader(b);
    return p;
}

// A program id with a cache of its uniform locations. The setters write to the program in use, so
// glUseProgram must have been called with this id first. The id must be set before the first
// lookup, as cached locations are not looked up again.
struct Shader {
    GLuint id = 0;
    std::unordered_map<std::string, GLint> locs;
    GLint L(const char* name) {
        auto it = locs.find(name);
        if (it != locs.end()) return it->second;
        // A name the linker dropped or never had gives -1. That is cached like any other location,
        // and GL ignores uniform calls on -1, so a missing uniform goes unnoticed.
        GLint l = glGetUniformLocation(id, name);
        locs[name] = l;
        return l;
    }
    // GL_FALSE means no transpose: glm stores matrices by column, as GL expects.
    void M4(const char* n, const Mat4& m) { glUniformMatrix4fv(L(n), 1, GL_FALSE, &m[0][0]); }
    void M3(const char* n, const glm::mat3& m) { glUniformMatrix3fv(L(n), 1, GL_FALSE, &m[0][0]); }
    void V3(const char* n, Vec3 v) { glUniform3f(L(n), v.x, v.y, v.z); }
    void V4(const char* n, Vec4 v) { glUniform4f(L(n), v.x, v.y, v.z, v.w); }
    void V2(const char* n, Vec2 v) { glUniform2f(L(n), v.x, v.y); }
    void F(const char* n, float v) { glUniform1f(L(n), v); }
    void I(const char* n, int v) { glUniform1i(L(n), v); }
};

Vec3 RGB(Color c) { return {c.r, c.g, c.b}; }
Vec4 RGBA(Color c) { return {c.r, c.g, c.b, c.a}; }

// One corner of a particle or line quad. The members feed attributes 0, 1 and 2 of the fx shader
// through the offsets in layout9, so a change here needs the same change there.
struct FxVertex {
    Vec3 pos;
    Vec2 uv;
    Vec4 color;
};

}  // namespace

namespace {

// A colour and depth target read back into a picture.
struct OffscreenTarget {
    // The object owns these names and its destructor deletes them, so it must not be copied; the
    // picture cache holds its targets by unique_ptr.
    GLuint fbo = 0, color = 0, depth = 0;
    int w, h;
    // Leaves the new framebuffer bound, so the caller can draw at once. Capture and PictureTarget
    // rely on this.
    OffscreenTarget(int w_, int h_) : w(w_), h(h_) {
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) log::Error("offscreen framebuffer incomplete");
    }
    // Binds its own framebuffer before reading, so it works whatever was bound, and leaves it
    // bound.
    Bitmap Read() const {
        Bitmap img(w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        std::vector<uint8_t> raw(size_t(w) * size_t(h) * 4);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
        // GL returns the bottom row first while the bitmap starts at the top, so rows are copied
        // in reverse: with h = 4, picture row 0 comes from raw row 3.
        for (int y = 0; y < h; ++y)
            std::copy_n(&raw[size_t(h - 1 - y) * size_t(w) * 4], size_t(w) * 4, img.at(0, y));
        return img;
    }
    // Goes back to framebuffer 0 before deleting, so destroying any target also changes what is
    // bound. Code that destroys one target and uses another must bind after the destruction.
    ~OffscreenTarget() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        glDeleteRenderbuffers(1, &color);
        glDeleteRenderbuffers(1, &depth);
    }
};

}  // namespace

// Holds the programs, buffers, textures and caches, plus scratch lists that are kept between
// frames so their memory is reused.
struct Renderer::Impl {
    Shader mesh, sky, sea, fx, ui, upscale;
    GLuint skyVao = 0, skyVbo = 0;
    // The GL copy of one mesh. The weak pointer lets the mesh die while its copy is still cached;
    // PurgeMeshes then frees the copy. Version 0 means nothing has been uploaded yet, so a mesh
    // must report another number to get its first upload.
    struct GpuMesh {
        std::weak_ptr<Mesh> mesh;
        GLuint vao = 0, vbo = 0, ibo = 0;
        uint64_t version = 0;
        GLsizei count = 0;
    };
    // Keyed by Mesh::id(), so nodes that share a mesh share one upload.
    std::unordered_map<uint64_t, GpuMesh> meshes;
    struct SeaGrid {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei count = 0;
        int cells = 0;
    };
    // A single grid serves all seas and keeps the density last asked for. The size of each sea
    // comes from its model matrix, not from the grid.
    SeaGrid seaGrid;
    GLuint fxVao = 0, fxVbo = 0;
    GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
    // The atlas pages as layers of one array texture.
    GLuint atlasTex = 0;
    // Layers allocated, which can be more than the pages in use.
    int atlasLayers = 0;
    // The version of each atlas page last uploaded; 0 asks for a full upload.
    std::vector<uint64_t> pageVersions;
    // Triangles gathered for the next fx draw. flush sends and empties the list, so nothing
    // carries over from one particle system or line to the next.
    std::vector<FxVertex> fxVerts;
    ui::UIGeometry uiGeom;
    std::vector<ui::UIElement> elements;

    Impl() {
        // GLSL wants #version ahead of everything else, so it goes before the lighting chunk and
        // not inside the mesh and sea sources.
        std::string head = "#version 330 core\n";
        mesh.id = Program(head + kLightingGLSL + kMeshVS, kMeshFS);
        sky.id = Program(kSkyVS, kSkyFS);
        sea.id = Program(head + kLightingGLSL + kSeaVS, kMeshFS);
        fx.id = Program(kFxVS, kFxFS);
        ui.id = Program(kUiVS, kUiFS);
        upscale.id = Program(kUpscaleVS, kUpscaleFS);

        // One triangle larger than the screen: its corners at 3 lie outside, and the part inside
        // covers the whole square from -1 to 1. The sky and the upscale pass both use it.
        float tri[6] = {-1.f, -1.f, 3.f, -1.f, -1.f, 3.f};
        glGenVertexArrays(1, &skyVao);
        glGenBuffers(1, &skyVbo);
        glBindVertexArray(skyVao);
        glBindBuffer(GL_ARRAY_BUFFER, skyVbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof tri, tri, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);

        // A vertex array records the array buffer bound at the time of each attribute call, so the
        // buffer must be bound before the pointers are set.
        auto layout9 = [](GLuint& vao, GLuint& vbo, GLuint* ibo) {
            glGenVertexArrays(1, &vao);
            glGenBuffers(1, &vbo);
            glBindVertexArray(vao);
            glBindBuffer(GL_ARRAY_BUFFER, vbo);
            if (ibo) {
                glGenBuffers(1, ibo);
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, *ibo);
            }
            GLsizei stride = sizeof(FxVertex);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(FxVertex, pos));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(FxVertex, uv));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(FxVertex, color));
        };
        layout9(fxVao, fxVbo, nullptr);
        glGenVertexArrays(1, &uiVao);
        glGenBuffers(1, &uiVbo);
        glGenBuffers(1, &uiIbo);
        glBindVertexArray(uiVao);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
        // The index buffer binding is part of the vertex array's state, so it is made while uiVao
        // is bound.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
        const GLsizei uiStride = sizeof(ui::UIVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, uiStride, (void*)offsetof(ui::UIVertex, position));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, uiStride, (void*)offsetof(ui::UIVertex, uv));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, uiStride, (void*)offsetof(ui::UIVertex, color));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, uiStride, (void*)offsetof(ui::UIVertex, page));
        // Unbound so that a later index buffer binding can't change uiVao.
        glBindVertexArray(0);
    }

    // Targets of the pictures (portraits come in a few sizes, one after another): made once, so
    // a picture costs no framebuffer set-up and no completeness check, each a wait for the GPU
    // in a browser.
    std::vector<std::unique_ptr<OffscreenTarget>> pictureTargets;
    // Returns a bound target of exactly this size, from a small cache ordered by last use. Its old
    // contents are still there, so the caller must clear it. The reference holds until later
    // requests for other sizes push the target out.
    OffscreenTarget& PictureTarget(int w, int h) {
        for (size_t i = 0; i < pictureTargets.size(); ++i)
            if (pictureTargets[i]->w == w && pictureTargets[i]->h == h) {
                // Moves the match to the front and keeps the order of the rest: a hit on C in A,
                // B, C gives C, A, B.
                std::rotate(pictureTargets.begin(), pictureTargets.begin() + long(i), pictureTargets.begin() + long(i) + 1);
                // A new target is bound by its constructor, but a reused one has to be bound here.
                glBindFramebuffer(GL_FRAMEBUFFER, pictureTargets.front()->fbo);
                return *pictureTargets.front();
            }
        constexpr size_t kKept = 4;
        // The least recently used target goes first, before the new one is made: its destructor
        // binds framebuffer 0, which would otherwise undo the binding of the new target.
        if (pictureTargets.size() >= kKept) pictureTargets.pop_back();
        pictureTargets.insert(pictureTargets.begin(), std::make_unique<OffscreenTarget>(w, h));
        return *pictureTargets.front();
    }

    // The scaled-down 3D scene (see Renderer::maxScenePixels).
    GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
    int sceneW = 0, sceneH = 0;

    // Makes the GL names once and replaces the storage when the size changes. It returns early
    // when the size fits, without binding anything, so the caller binds sceneFbo itself.
    void EnsureSceneTarget(int w, int h) {
        if (sceneFbo && sceneW == w && sceneH == h) return;
        if (!sceneFbo) {
            glGenFramebuffers(1, &sceneFbo);
            glGenTextures(1, &sceneColor);
            glGenRenderbuffers(1, &sceneDepth);
        }
        glBindTexture(GL_TEXTURE_2D, sceneColor);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // There is only one mip level, so the minifying filter must not ask for mipmaps, as GL's
        // default does; the texture would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
        sceneW = w;
        sceneH = h;
    }

    // Frees the objects held as plain names. The picture targets free themselves after this body,
    // so the context must stay current until the whole object is gone.
    ~Impl() {
        if (sceneFbo) {
            glDeleteFramebuffers(1, &sceneFbo);
            glDeleteTextures(1, &sceneColor);
            glDeleteRenderbuffers(1, &sceneDepth);
        }
        for (auto& [id, g] : meshes) {
            glDeleteVertexArrays(1, &g.vao);
            glDeleteBuffers(1, &g.vbo);
            glDeleteBuffers(1, &g.ibo);
        }
        if (seaGrid.vao) {
            glDeleteVertexArrays(1, &seaGrid.vao);
            glDeleteBuffers(1, &seaGrid.vbo);
            glDeleteBuffers(1, &seaGrid.ibo);
        }
        GLuint vaos[3] = {skyVao, fxVao, uiVao};
        glDeleteVertexArrays(3, vaos);
        GLuint bufs[4] = {skyVbo, fxVbo, uiVbo, uiIbo};
        glDeleteBuffers(4, bufs);
        if (atlasTex) glDeleteTextures(1, &atlasTex);
        for (GLuint p : {mesh.id, sky.id, sea.id, fx.id, ui.id, upscale.id}) glDeleteProgram(p);
    }

    // Returns the GL copy of a mesh, creating it on first use and refilling it when the mesh's
    // version has changed. The mesh must not be null. The pointer survives later insertions into
    // the map but not the removal of its entry by PurgeMeshes.
    GpuMesh* Upload(const MeshPtr& m) {
        auto& g = meshes[m->id()];
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
            glBindVertexArray(g.vao);
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
            GLsizei stride = sizeof(Vertex);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Vertex, position));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Vertex, normal));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Vertex, color));
            g.mesh = m;
        }
        // Edits to vertices or indices reach the GPU only when the mesh's version changes too.
        if (g.version != m->version()) {
            // The vertex array comes first, because binding an index buffer alters whichever array
            // is bound at the time.
            glBindVertexArray(g.vao);
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m->vertices.size() * sizeof(Vertex)), m->vertices.data(), GL_STATIC_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m->indices.size() * 4), m->indices.data(), GL_STATIC_DRAW);
            g.version = m->version();
            // Kept with the buffers so that draws match what was uploaded, even if the mesh is
            // edited afterwards without a new version.
            g.count = GLsizei(m->indices.size());
        }
        return &g;
    }

    // Frees the copies of meshes that no longer exist. It runs at the start of a frame or picture,
    // before Upload hands out pointers into the map.
    void PurgeMeshes() {
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (it->second.mesh.expired()) {
                glDeleteVertexArrays(1, &it->second.vao);
                glDeleteBuffers(1, &it->second.vbo);
                glDeleteBuffers(1, &it->second.ibo);
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Brings the array texture up to date with the atlas pages, uploading just the pages whose
    // version differs. DrawFrame calls it at the start and drawUi again before each canvas.
    void SyncAtlas() {
        auto& atlas = ui::Atlas::Instance();
        const int count = atlas.pageCount();
        if (count == 0) return;
        if (count > atlasLayers) {
            // A new array with a layer to spare (the game uses three or four pages); every page
            // is put in again.
            if (!atlasTex) glGenTextures(1, &atlasTex);
            // The spare layer saves a new allocation for the next page: up to 4 pages get 4
            // layers, a fifth page gives 6, and a sixth fits without reallocating.
            const int layers = std::max(4, count + 1);
            glBindTexture(GL_TEXTURE_2D_ARRAY, atlasTex);
            glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, ui::Atlas::kPageSize, ui::Atlas::kPageSize, layers, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, nullptr);
            atlasLayers = layers;
            // New storage has no defined contents, so the versions drop to 0 and each page is
            // uploaded in full.
            pageVersions.assign(size_t(count), 0);
        }
        // A page that took a spare layer starts at 0 here and so gets its first full upload below.
        pageVersions.resize(size_t(count), 0);
        for (int i = 0; i < count; ++i) {
            if (pageVersions[size_t(i)] == atlas.pageVersion(i)) continue;
            const Bitmap& img = atlas.page(i);
            glBindTexture(GL_TEXTURE_2D_ARRAY, atlasTex);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            int y0 = 0, y1 = img.height;
            // Only the rows that changed (a glyph or a picture added), when that is known.
            if (pageVersions[size_t(i)] == 0 || !atlas.ChangedRows(i, pageVersions[size_t(i)], y0, y1)) y0 = 0, y1 = img.height;
            // An empty range of rows uploads nothing, but the version is still recorded so the
            // page isn't looked at again until it changes.
            if (y1 > y0)
                glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, y0, i, img.width, y1 - y0, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                                img.pixels.data() + size_t(y0) * size_t(img.width) * 4);
            pageVersions[size_t(i)] = atlas.pageVersion(i);
        }
    }

    // Builds a flat square grid from -0.5 to 0.5 on both axes, which the model matrix stretches to
    // the size of the sea and the shader lifts into waves. The clamp comes before the comparison,
    // so a density out of range doesn't cause a rebuild on each call.
    void EnsureSeaGrid(int cells) {
        cells = std::clamp(cells, 2, 256);
        if (seaGrid.vao && seaGrid.cells == cells) return;
        if (!seaGrid.vao) {
            glGenVertexArrays(1, &seaGrid.vao);
            glGenBuffers(1, &seaGrid.vbo);
            glGenBuffers(1, &seaGrid.ibo);
        }
        // There is one more vertex than cells on each side: 2 cells give 9 vertices and 24
        // indices. At 256 cells there are 66049 vertices, too many for 16-bit indices.
        std::vector<Vec2> v;
        std::vector<uint32_t> idx;
        for (int j = 0; j <= cells; ++j)
            for (int i = 0; i <= cells; ++i) v.push_back({float(i) / float(cells) - 0.5f, float(j) / float(cells) - 0.5f});
        for (int j = 0; j < cells; ++j)
            for (int i = 0; i < cells; ++i) {
                // The four corners of a cell: a and b on this row, c and d on the next. With 2
                // cells, the cell at i = 1, j = 1 has 4, 5, 7 and 8 and gives triangles 4-7-5 and
                // 5-7-8.
                uint32_t a = uint32_t(j * (cells + 1) + i), b = a + 1, c = a + uint32_t(cells + 1), d = c + 1;
                idx.insert(idx.end(), {a, c, b, b, c, d});
            }
        glBindVertexArray(seaGrid.vao);
        glBindBuffer(GL_ARRAY_BUFFER, seaGrid.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(Vec2)), v.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, seaGrid.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vec2), nullptr);
        seaGrid.count = GLsizei(idx.size());
        seaGrid.cells = cells;
    }
};

// Building Impl compiles the shaders, so the GL context must be current by now. The scene must not
// be null, and it must still exist whenever a frame is drawn.
Renderer::Renderer(Scene* scene) : impl_(std::make_unique<Impl>()), scene_(scene) { EnsureEngineSystems(*scene); }

// Runs while impl_ still exists. PaintPending is given this same pointer, so the sprite library
// must let go of it before the renderer is gone.
Renderer::~Renderer() { ui::SpriteLibrary::DropPending(this); }

// Draws one frame to the window at the size held by Screen. When disabled it does nothing at all,
// so the pending pictures wait too.
void Renderer::Render() {
    if (!enabled) return;
    // Pictures made on first use: those drawn last frame, then a few more while time allows.
    // Not while a scene is being built: loading goes first.
    ui::SpriteLibrary::PaintPending(this, scene_->isLoading() ? 0.0 : paintBudgetSeconds);
    Screen& s = Screen::Of(*scene_);
    // Done after the pictures, since drawing a picture binds a target of its own, and DrawFrame
    // draws into whatever is bound.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    DrawFrame(s.width, s.height);
}

namespace {

// True when the component is active and its layer is in the camera's mask. The & 31 keeps the
// shift within 32 bits, so layer 33 counts as layer 1.
bool Visible(const Component* c, uint32_t mask) {
    return c->isActiveAndEnabled() && (mask & (1u << (c->node()->layer() & 31)));
}

bool SameRect(const ui::Rect& a, const ui::Rect& b) { return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height; }

// Pixels a run of screen-space UI triangles covers inside the target (and the scissor box),
// each triangle cut by its bounding box: close enough for axis-aligned quads.
double CoveredPixels(const ui::UIGeometry& g, const ui::UIDrawCmd& cmd, float scale, float w, float h) {
    // The limits are in target pixels; vertices and clip rectangles are in screen pixels and are
    // scaled to match.
    float x0 = 0.f, y0 = 0.f, x1 = w, y1 = h;
    if (cmd.clipped) {
        x0 = std::max(x0, cmd.clip.x * scale);
        y0 = std::max(y0, cmd.clip.y * scale);
        x1 = std::min(x1, (cmd.clip.x + cmd.clip.width) * scale);
        y1 = std::min(y1, (cmd.clip.y + cmd.clip.height) * scale);
    }
    double sum = 0.0;
    // Stops at the end of the command or of the index list, whichever comes first, and ignores an
    // incomplete last triangle.
    for (size_t i = cmd.first; i + 3 <= size_t(cmd.first) + cmd.count && i + 3 <= g.indices.size(); i += 3) {
        Vec2 a = Vec2(g.vertices[g.indices[i]].position) * scale, b = Vec2(g.vertices[g.indices[i + 1]].position) * scale,
             c = Vec2(g.vertices[g.indices[i + 2]].position) * scale;
        Vec2 mn = glm::min(a, glm::min(b, c)), mx = glm::max(a, glm::max(b, c));
        float bw = mx.x - mn.x, bh = mx.y - mn.y;
        // Flat boxes cover nothing and would divide by zero below.
        if (bw <= 0.f || bh <= 0.f) continue;
        float cw = std::min(mx.x, x1) - std::max(mn.x, x0), ch = std::min(mx.y, y1) - std::max(mn.y, y0);
        if (cw <= 0.f || ch <= 0.f) continue;
        double area = std::abs(double(b.x - a.x) * double(c.y - a.y) - double(c.x - a.x) * double(b.y - a.y)) * 0.5;
        // The triangle's area times the share of its box that is left after clipping. A 100 by 50
        // quad cut to half its width has two triangles of 2500, each counted as 1250, so the sum
        // is 2500.
        sum += area * double(cw * ch) / double(bw * bh);
    }
    return sum;
}

}  // namespace

// Draws the frame into the framebuffer bound on entry, with w and h as its size. For each camera
// the order is opaque meshes, sky, translucent meshes, sea, particles, lines and world canvases.
// The screen canvases come once, after the last camera.
void Renderer::DrawFrame(int w, int h) {
    Impl& I = *impl_;
    stats_ = {};
    I.PurgeMeshes();
    I.SyncAtlas();
    glViewport(0, 0, w, h);
    // The scissor box also limits glClear, so it must be off before the first clear.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Front faces are clockwise, in keeping with the left-handed view used here; Picture sets the
    // same.
    glFrontFace(GL_CW);

    RenderSettings& rs = RenderSettings::Of(*scene_);
    const float time = float(scene_->time.time);
    // Taken from the full size, not from the reduced scene image, so rounding the smaller size
    // doesn't stretch the view. The floor of 1 avoids dividing by zero.
    const float aspect = float(w) / float(std::max(h, 1));

    std::vector<Camera*> cams;
    for (Camera* c : scene_->FindObjectsOfType<Camera>())
        if (c->isActiveAndEnabled()) cams.push_back(c);
    // Lower depth draws first, so later cameras draw over it. The stable sort keeps cameras of
    // equal depth in the order they were found.
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    // With no camera the clear still has to happen, as the screen canvases are drawn in any case.
    if (cams.empty()) {
        glClearColor(0.f, 0.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // The scene at a capped resolution: drawn offscreen (also when it fits, so the frame's own
    // target needs no depth buffer), then scaled up under the UI.
    const bool scaled = maxScenePixels > 0 && !cams.empty();
    int sw = w, sh = h;
    GLint outFbo = 0;
    if (scaled) {
        // Remembered so the scaled image goes back to the right place: framebuffer 0 for Render,
        // the offscreen target for Capture.
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &outFbo);
        // The cap is on the number of pixels, so each side shrinks by the square root. With 1920
        // by 1080 and a cap of 518400 the ratio is 0.25, k is 0.5 and the scene is 960 by 540. k
        // stops at 1, so a small frame is not enlarged.
        const double k = std::min(1.0, std::sqrt(double(maxScenePixels) / (double(w) * double(h))));
        sw = std::max(1, int(double(w) * k));
        sh = std::max(1, int(double(h) * k));
        I.EnsureSceneTarget(sw, sh);
        glBindFramebuffer(GL_FRAMEBUFFER, I.sceneFbo);
        ++stats_.targetSwitches;
        glViewport(0, 0, sw, sh);
        glClearColor(0.f, 0.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // Lights: the two brightest directional lights are key and fill.
    std::vector<Light*> lights;
    for (Light* l : scene_->FindObjectsOfType<Light>())
        if (l->isActiveAndEnabled()) lights.push_back(l);
    // Brightest first; lights after the second have no effect.
    std::stable_sort(lights.begin(), lights.end(), [](Light* a, Light* b) { return a->intensity > b->intensity; });
    // Stand in when lights are missing. Their colours stay black, so they add nothing, but
    // normalize still gets a direction with a length.
    Vec3 keyDir = glm::normalize(Vec3(0.3f, -1.f, 0.5f)), fillDir = glm::normalize(Vec3(-0.5f, -0.3f, -0.4f));
    Vec3 keyCol(0.f), fillCol(0.f);
    if (!lights.empty()) { keyDir = lights[0]->node()->forward(); keyCol = RGB(lights[0]->color) * lights[0]->intensity; }
    if (lights.size() > 1) { fillDir = lights[1]->node()->forward(); fillCol = RGB(lights[1]->color) * lights[1]->intensity; }

    // Sends the scene's lights and fog to a program that is already in use. Uniforms belong to
    // their program and the camera position changes, so the mesh and sea passes each call it for
    // each camera.
    auto setLighting = [&](Shader& sh, Vec3 camPos) {
        sh.V3("uKeyDir", glm::normalize(keyDir));
        sh.V3("uKeyColor", keyCol);
        sh.V3("uFillDir", glm::normalize(fillDir));
        sh.V3("uFillColor", fillCol);
        sh.V3("uAmbient", RGB(rs.ambientLight));
        sh.V3("uCamPos", camPos);
        sh.V4("uFog", Vec4(RGB(rs.fogColor), rs.fog ? 1.f : 0.f));
        sh.V2("uFogRange", Vec2(rs.fogStart, rs.fogEnd));
    };

    // Collected once for all cameras; each camera then filters by its own mask through Visible.
    auto meshRenderers = scene_->FindObjectsOfType<MeshRenderer>();
    auto seas = scene_->FindObjectsOfType<Sea>();
    auto particles = scene_->FindObjectsOfType<ParticleSystem>();
    auto lines = scene_->FindObjectsOfType<LineRenderer>();
    std::vector<ui::Canvas*> worldCanvases, screenCanvases;
    for (ui::Canvas* c : scene_->FindObjectsOfType<ui::Canvas>()) {
        // Only a canvas that is its own root gets through, so a nested one isn't drawn a second
        // time by itself.
        if (!c->isActiveAndEnabled() || ui::Canvas::RootOf(c->node()) != c) continue;
        (c->renderMode == ui::Canvas::RenderMode::WorldSpace ? worldCanvases : screenCanvases).push_back(c);
    }

    // `clipScale`: target pixels per screen pixel, for clip rectangles (a canvas drawn into the
    // reduced-size scene image).
    auto drawUi = [&](ui::Canvas* c, const Mat4& mvp, float clipScale = 1.f) {
        const bool screenSpace = c->renderMode == ui::Canvas::RenderMode::ScreenSpaceOverlay;
        I.elements.clear();
        I.uiGeom.Clear();
        // Collect lists the elements, then each live, enabled Graphic on them appends its
        // triangles to one shared geometry, so their order in it is the drawing order.
        c->Collect(I.elements);
        for (auto& e : I.elements)
            for (auto& comp : e.node->components())
                if (auto* g = dynamic_cast<ui::Graphic*>(comp.get()); g && g->IsAlive() && g->enabled()) g->Populate(I.uiGeom, e, *c);
        if (I.uiGeom.indices.empty()) return;
        // Repeated here because Populate has just run: if it changed atlas pages, they must be
        // uploaded before the draw that samples them.
        I.SyncAtlas();
        glBindVertexArray(I.uiVao);
        glBindBuffer(GL_ARRAY_BUFFER, I.uiVbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(I.uiGeom.vertices.size() * sizeof(ui::UIVertex)), I.uiGeom.vertices.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, I.uiIbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(I.uiGeom.indices.size() * 4), I.uiGeom.indices.data(), GL_STREAM_DRAW);
        glUseProgram(I.ui.id);
        I.ui.M4("uMVP", mvp);
        I.ui.I("uTex", 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D_ARRAY, I.atlasTex);
        // Runs of batches that differ only in their atlas page are one draw.
        auto& cmds = I.uiGeom.cmds;
        for (size_t k = 0; k < cmds.size();) {
            // Only neighbours in the index list with the same clipping are joined, so the drawing
            // order stays the same. A batch at 0 with 6 indices followed by one at 6 with 12
            // becomes a single draw of 18.
            ui::UIDrawCmd cmd = cmds[k++];
            for (; k < cmds.size() && cmds[k].clipped == cmd.clipped && (!cmd.clipped || SameRect(cmds[k].clip, cmd.clip)) &&
                   cmds[k].first == cmd.first + cmd.count;
                 ++k)
                cmd.count += cmds[k].count;
            if (cmd.count == 0) continue;
            if (cmd.clipped) {
                glEnable(GL_SCISSOR_TEST);
                glScissor(GLint(std::floor(cmd.clip.x * clipScale)), GLint(std::floor(cmd.clip.y * clipScale)),
                          GLsizei(std::ceil(cmd.clip.width * clipScale)), GLsizei(std::ceil(cmd.clip.height * clipScale)));
            } else {
                glDisable(GL_SCISSOR_TEST);
            }
            // The last argument is an offset in bytes into the bound index buffer, with 4 bytes to
            // an index.
            glDrawElements(GL_TRIANGLES, GLsizei(cmd.count), GL_UNSIGNED_INT, (void*)(uintptr_t(cmd.first) * 4));
            ++stats_.drawCalls;
            ++stats_.uiDraws;
            stats_.triangles += int(cmd.count / 3);
            if (screenSpace) {
                double px = CoveredPixels(I.uiGeom, cmd, clipScale, float(w) * clipScale, float(h) * clipScale);
                stats_.blendedPixels += px;
                // Measured against the full frame: a layer covering the whole screen, drawn into a
                // half-size scene image, adds 0.25.
                stats_.frameFills += px / (double(w) * double(h));
            }
        }
        // Left on, the last clip rectangle would cut the draws that follow.
        glDisable(GL_SCISSOR_TEST);
    };

    for (Camera* cam : cams) {
        const uint32_t mask = cam->cullingMask;
        Mat4 view = cam->ViewMatrix(), proj = cam->ProjectionMatrix(aspect), vp = proj * view;
        Vec3 camPos = cam->node()->position();
        Vec3 camRight = cam->node()->right(), camUp = cam->node()->up(), camFwd = cam->node()->forward();

        // glClear leaves depth alone while depth writes are off.
        glDepthMask(GL_TRUE);
        if (cam->clearFlags == Camera::Clear::SolidColor) {
            glClearColor(cam->backgroundColor.r, cam->backgroundColor.g, cam->backgroundColor.b, 1.f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else if (cam->clearFlags != Camera::Clear::Nothing) {
            // A sky camera clears depth alone, because the sky pass paints the colour later.
            // Clear::Nothing keeps both, so the camera draws into the earlier image and its depth.
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        // Opaque meshes, then translucent ones back to front.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_BLEND);
        glUseProgram(I.mesh.id);
        I.mesh.M4("uViewProj", vp);
        setLighting(I.mesh, camPos);
        std::vector<std::pair<float, MeshRenderer*>> translucent;
        auto drawMesh = [&](MeshRenderer* mr) {
            // Upload binds the vertex array only when it has data to send, so the array is bound
            // again below.
            auto* g = I.Upload(mr->mesh);
            const Mat4& model = mr->node()->localToWorld();
            I.mesh.M4("uModel", model);
            // The inverse transpose keeps normals at right angles to stretched surfaces: scaling x
            // by 2 scales the normal's x by 0.5. The shader then restores the length.
            I.mesh.M3("uNormalMat", glm::transpose(glm::inverse(glm::mat3(model))));
            I.mesh.V4("uTint", RGBA(mr->color));
            I.mesh.I("uUnlit", mr->unlit ? 1 : 0);
            glBindVertexArray(g->vao);
            glDrawElements(GL_TRIANGLES, g->count, GL_UNSIGNED_INT, nullptr);
            ++stats_.drawCalls;
            stats_.triangles += g->count / 3;
        };
        for (MeshRenderer* mr : meshRenderers) {
            if (!mr->mesh || mr->mesh->indices.empty() || !Visible(mr, mask)) continue;
            // Only the tint's alpha decides. A mesh with see-through vertex colours but a solid
            // tint is drawn in the opaque pass, without blending.
            if (mr->color.a < 0.999f) {
                // Sorted by the depth of the node's position along the view direction, not by
                // triangle, so meshes that cross each other get a single order.
                translucent.push_back({glm::dot(mr->node()->position() - camPos, camFwd), mr});
                continue;
            }
            drawMesh(mr);
        }
        // The sky after the opaque meshes, at the far plane: covered pixels are never shaded.
        if (cam->clearFlags == Camera::Clear::Sky && rs.skybox) {
            const SkyMaterial& sky = *rs.skybox;
            glEnable(GL_DEPTH_TEST);
            // The sky lies at depth 1, the same as the cleared buffer, so a strict less-than test
            // would reject it everywhere.
            glDepthFunc(GL_LEQUAL);
            glDepthMask(GL_FALSE);
            glDisable(GL_BLEND);
            // The screen triangle runs counter-clockwise, which counts as a back face here and
            // would be culled.
            glDisable(GL_CULL_FACE);
            glUseProgram(I.sky.id);
            I.sky.M4("uInvViewProj", glm::inverse(vp));
            I.sky.V3("uCamPos", camPos);
            I.sky.V3("uTop", RGB(sky.top));
            I.sky.V3("uHorizon", RGB(sky.horizon));
            I.sky.V3("uBottom", RGB(sky.bottom));
            I.sky.F("uSharp", sky.horizonSharpness);
            I.sky.V3("uSunDir", sky.sunDirection);
            I.sky.V3("uSunColor", RGB(sky.sunColor));
            I.sky.F("uSunSize", sky.sunSize);
            I.sky.F("uStars", sky.stars);
            glBindVertexArray(I.skyVao);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            ++stats_.drawCalls;
            glDepthMask(GL_TRUE);
            glEnable(GL_CULL_FACE);
        }

        glEnable(GL_BLEND);
        // Alpha has its own factors so that an opaque target stays opaque: alpha 0.5 over 1 gives
        // 0.5 + 0.5 * 1 = 1, where the colour factors would give 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        if (!translucent.empty()) {
            std::sort(translucent.begin(), translucent.end(), [](auto& a, auto& b) { return a.first > b.first; });
            glUseProgram(I.mesh.id);  // the sky pass left its own program bound
            // They still test against opaque depth but don't write it, so one translucent mesh
            // can't hide another.
            glDepthMask(GL_FALSE);
            for (auto& [d, mr] : translucent) drawMesh(mr);
            glDepthMask(GL_TRUE);
        }

        // The sea.
        for (Sea* sea : seas) {
            if (!Visible(sea, mask)) continue;
            I.EnsureSeaGrid(sea->cells);
            glUseProgram(I.sea.id);
            // The scale applies to the unit grid first, then the node's transform. Its y stays 1,
            // so the size of the sea doesn't change the wave height.
            Mat4 model = sea->node()->localToWorld() * glm::scale(Mat4(1.f), Vec3(sea->size.x, 1.f, sea->size.y));
            I.sea.M4("uModel", model);
            I.sea.M4("uViewProj", vp);
            I.sea.F("uTime", time);
            I.sea.V3("uWave", Vec3(sea->waveHeight, sea->waveLength, sea->waveSpeed));
            I.sea.V4("uShallow", RGBA(sea->shallowColor));
            I.sea.V4("uDeep", RGBA(sea->deepColor));
            setLighting(I.sea, camPos);
            // The sheet is drawn from both sides, so it doesn't vanish when seen from the other
            // one.
            glDisable(GL_CULL_FACE);
            glBindVertexArray(I.seaGrid.vao);
            glDrawElements(GL_TRIANGLES, I.seaGrid.count, GL_UNSIGNED_INT, nullptr);
            glEnable(GL_CULL_FACE);
            ++stats_.drawCalls;
            stats_.triangles += I.seaGrid.count / 3;
        }

        // Particles and lines: camera-facing quads, no depth writes.
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glUseProgram(I.fx.id);
        I.fx.M4("uViewProj", vp);
        glBindVertexArray(I.fxVao);
        // The vertex array doesn't record this binding, yet flush fills whichever buffer is bound
        // here, so it must stay bound through the particle and line loops.
        glBindBuffer(GL_ARRAY_BUFFER, I.fxVbo);
        // Sends the gathered triangles as one draw and empties the list. It relies on the fx
        // program, vertex array and buffer bound above. Additive blending adds the colour to what
        // is there; otherwise it covers it by alpha.
        auto flush = [&](int mode, bool additive) {
            if (I.fxVerts.empty()) return;
            glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
            I.fx.I("uMode", mode);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(I.fxVerts.size() * sizeof(FxVertex)), I.fxVerts.data(), GL_STREAM_DRAW);
            glDrawArrays(GL_TRIANGLES, 0, GLsizei(I.fxVerts.size()));
            ++stats_.drawCalls;
            stats_.triangles += int(I.fxVerts.size() / 3);
            I.fxVerts.clear();
        };
        auto quad = [&](Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec2 ua, Vec2 ub, Vec2 uc, Vec2 ud, Vec4 ca, Vec4 cb) {
            // a-b bottom edge (colour ca), d-c top edge (colour cb)
            I.fxVerts.insert(I.fxVerts.end(), {{a, ua, ca}, {b, ub, ca}, {c, uc, cb}, {a, ua, ca}, {c, uc, cb}, {d, ud, cb}});
        };
        // Blended systems go first and additive ones second, so the glow lands on top of the
        // smoke-like kind and isn't covered by it.
        for (int pass = 0; pass < 2; ++pass) {
            for (ParticleSystem* ps : particles) {
                if (!Visible(ps, mask) || ps->additive != (pass == 1) || ps->particles().empty()) continue;
                // Local particles follow the node's position only; its rotation and scale are not
                // applied.
                Vec3 origin = ps->worldSpace ? Vec3(0.f) : ps->node()->position();
                for (auto& p : ps->particles()) {
                    float t = std::clamp(p.age / p.lifetime, 0.f, 1.f);
                    Vec4 col = RGBA(Color::Lerp(ps->startColor, ps->endColor, t));
                    // Half the side, since the quad reaches out both ways from its centre. A size
                    // of 2 shrinking from 1 to 0 over its life has, at t = 0.25, a half side of 2
                    // * 0.75 * 0.5 = 0.75.
                    float s = p.size * (ps->sizeOverLifeStart + (ps->sizeOverLifeEnd - ps->sizeOverLifeStart) * t) * 0.5f;
                    Vec3 c = origin + p.position, r = camRight * s, u = camUp * s;
                    quad(c - r - u, c + r - u, c + r + u, c - r + u, {0, 0}, {1, 0}, {1, 1}, {0, 1}, col, col);
                }
                flush(0, pass == 1);
            }
        }
        for (LineRenderer* lr : lines) {
            if (!Visible(lr, mask) || lr->positions.size() < 2) continue;
            const Mat4& m = lr->node()->localToWorld();
            std::vector<Vec3> pts;
            for (auto& p : lr->positions) pts.push_back(lr->useWorldSpace ? p : Vec3(m * Vec4(p, 1.f)));
            // Width and colour follow the distance along the line, not the point number, so
            // unevenly spaced points still give an even change.
            float total = 0.f;
            for (size_t i = 0; i + 1 < pts.size(); ++i) total += glm::length(pts[i + 1] - pts[i]);
            float along = 0.f;
            for (size_t i = 0; i + 1 < pts.size(); ++i) {
                Vec3 a = pts[i], b = pts[i + 1];
                Vec3 dir = b - a;
                float len = glm::length(dir);
                // Repeated points have no direction and would divide by zero; skipping them leaves
                // the distance as it was.
                if (len < 1e-6f) continue;
                // At right angles to both the segment and the line to the camera, which turns the
                // ribbon's flat side to the viewer.
                Vec3 side = glm::cross(dir / len, glm::normalize(camPos - (a + b) * 0.5f));
                // Looking straight along the segment makes the cross product vanish, so the
                // camera's right is used instead of normalizing zero.
                if (glm::length(side) < 1e-6f) side = camRight;
                side = glm::normalize(side);
                // With segments of length 1 and 3, the second runs from t = 0.25 to 1. If the
                // width goes from 1 to 0, its half width starts at 0.375.
                float t0 = total > 0.f ? along / total : 0.f, t1 = total > 0.f ? (along + len) / total : 1.f;
                float w0 = (lr->startWidth + (lr->endWidth - lr->startWidth) * t0) * 0.5f;
                float w1 = (lr->startWidth + (lr->endWidth - lr->startWidth) * t1) * 0.5f;
                Vec4 c0 = RGBA(Color::Lerp(lr->startColor, lr->endColor, t0)), c1 = RGBA(Color::Lerp(lr->startColor, lr->endColor, t1));
                // Uses length times tiling rather than a share of the total, so stripes keep their
                // size on a longer line: 3 units at tiling 2 give 6 repeats. Taking the time away
                // moves the pattern towards the end of the line.
                float u0 = along * lr->tiling - time * lr->scrollSpeed, u1 = (along + len) * lr->tiling - time * lr->scrollSpeed;
                Vec3 p0 = a - side * w0, p1 = a + side * w0, p2 = b + side * w1, p3 = b - side * w1;
                I.fxVerts.insert(I.fxVerts.end(), {{p0, {u0, 0}, c0}, {p1, {u0, 1}, c0}, {p2, {u1, 1}, c1}, {p0, {u0, 0}, c0}, {p2, {u1, 1}, c1}, {p3, {u1, 0}, c1}});
                along += len;
            }
            int mode = lr->style == LineRenderer::Style::Solid ? 1 : (lr->style == LineRenderer::Style::Stripes ? 2 : 3);
            // Sent line by line, because the mode and the blending can differ between lines.
            flush(mode, lr->additive);
        }

        // World-space canvases (health bars), depth-tested over the scene.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        for (ui::Canvas* c : worldCanvases) {
            // Activity was checked when the canvases were gathered, so only the layer is left to
            // test for this camera.
            if (!(mask & (1u << (c->node()->layer() & 31)))) continue;
            drawUi(c, vp * c->node()->localToWorld());
        }
        // Restored for the next camera, and also for Picture, which clears and tests depth without
        // setting the mask itself.
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
    }
    std::stable_sort(screenCanvases.begin(), screenCanvases.end(), [](ui::Canvas* a, ui::Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    // Canvas units are screen pixels from the bottom left. The same matrix serves the reduced
    // image, where the viewport does the shrinking; scissor boxes ignore the viewport, which is
    // why drawUi takes clipScale.
    Mat4 ortho = glm::ortho(0.f, float(w), 0.f, float(h), -1.f, 1.f);
    size_t firstSharp = 0;
    if (scaled) {
        // Layers that only shade the 3D image go into it while it is still small (they lie
        // under every other screen canvas, so the order is kept).
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Stops at the first canvas not marked overScene. A marked one sorted after it is drawn at
        // full size with the rest, so the sorting order holds.
        while (firstSharp < screenCanvases.size() && screenCanvases[firstSharp]->overScene)
            drawUi(screenCanvases[firstSharp++], ortho, float(sw) / float(w));
        glDisable(GL_SCISSOR_TEST);
        // The scaled image replaces each pixel of the output, so the output needs no clear of its
        // own.
        glDisable(GL_BLEND);
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(outFbo));
        ++stats_.targetSwitches;
        glViewport(0, 0, w, h);
        glUseProgram(I.upscale.id);
        I.upscale.I("uTex", 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, I.sceneColor);
        glBindVertexArray(I.skyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats_.drawCalls;
        stats_.frameFills += 1.0;
    }

    // Screen-space UI on top.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Starts after the canvases already drawn into the scene image, so none appears twice.
    for (size_t i = firstSharp; i < screenCanvases.size(); ++i) drawUi(screenCanvases[i], ortho);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}


// Renders the scene at any size into a bitmap. It needs no bound target beforehand and leaves
// framebuffer 0 bound when the offscreen target is destroyed.
Bitmap Renderer::Capture(int w, int h) {
    ui::SpriteLibrary::PaintPending(this, -1.0);  // a picture of the screen shows every picture
    Screen& s = Screen::Of(*scene_);
    int ow = s.width, oh = s.height;
    // Screen takes on the picture's size for the length of the draw, so code that asks it for the
    // size lays itself out for the picture; the old size is put back below.
    s.width = w;
    s.height = h;
    OffscreenTarget t(w, h);
    DrawFrame(w, h);
    Bitmap img = t.Read();
    for (size_t i = 3; i < img.pixels.size(); i += 4) img.pixels[i] = 255;  // a screenshot is opaque
    s.width = ow;
    s.height = oh;
    return img;
}

Bitmap Renderer::RenderModelPicture(Node* root, int w, int h, Vec3 viewDir) {
    // The model is drawn as if shown, whatever its place in the scene: pictures are taken of
    // models that sit under a scene still loading, which is not active yet.
    auto shown = [root](MeshRenderer* mr) {
        // Starts at the mesh's own node and stops at root. A node switched off on the way, root
        // included, hides the mesh, while those above root are not looked at.
        if (!mr->enabled() || !mr->mesh || mr->mesh->indices.empty()) return false;
        for (Node* n = mr->node(); n; n = n->parent()) {
            if (!n->activeSelf()) return false;
            if (n == root) return true;
        }
        return true;
    };
    std::vector<PicturePart> parts;
    for (auto* mr : root->GetComponentsInChildren<MeshRenderer>(true))
        if (shown(mr)) parts.push_back({mr->mesh, mr->node()->localToWorld(), mr->color, mr->unlit});
    return Picture(parts, w, h, viewDir);
}

// Draws a bare mesh with no transform and a white tint, so it shows its own vertex colours. A null
// or empty mesh gives a fully transparent picture.
Bitmap Renderer::RenderMeshPicture(const MeshPtr& mesh, int w, int h, Vec3 viewDir) {
    std::vector<PicturePart> parts;
    if (mesh && !mesh->indices.empty()) parts.push_back({mesh, Mat4(1.f), Color(1.f, 1.f, 1.f, 1.f), false});
    return Picture(parts, w, h, viewDir);
}

// Places a camera so that the combined bounds of the parts fit the view, and draws them with fixed
// lights on a transparent ground. The model matrices place the parts relative to each other; the
// camera follows them wherever they are. viewDir must not be zero or parallel to kUp, or no view
// can be built from it.
Bitmap Renderer::Picture(const std::vector<PicturePart>& parts, int w, int h, Vec3 viewDir) {
    Impl& I = *impl_;
    Bounds b;
    bool any = false;
    for (const auto& p : parts) {
        Bounds wb = p.mesh->bounds().Transformed(p.model);
        // The first part sets the bounds; starting from the default value could pull in a place
        // where no part lies.
        if (!any) b = wb; else b.Encapsulate(wb);
        any = true;
    }
    OffscreenTarget& t = I.PictureTarget(w, h);
    glViewport(0, 0, w, h);
    // Alpha 0 leaves the parts of the picture not covered by the model transparent.
    glClearColor(0.f, 0.f, 0.f, 0.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (any) {
        I.PurgeMeshes();
        Vec3 dir = glm::normalize(viewDir);
        // The floor keeps the distance, and with it the near and far planes, above zero for a
        // model shrunk to a point.
        float radius = std::max(glm::length(b.extents), 1e-3f);
        float fov = 30.f;
        // The sine gives the distance at which a sphere of this radius just touches the edges of
        // the vertical view, plus 5% to spare. For radius 1 that is 1 / 0.2588 * 1.05, about 4.06.
        float dist = radius / std::sin(glm::radians(fov * 0.5f)) * 1.05f;
        Vec3 eye = b.center - dir * dist;
        Mat4 view = glm::lookAtLH(eye, b.center, kUp);
        // Near and far scale with the distance, so tiny and huge models get the same depth
        // precision. For radius 1 they are about 0.2 and 12.2, while the model spans roughly 3.06
        // to 5.06.
        Mat4 proj = glm::perspectiveLH_NO(glm::radians(fov), float(w) / float(h), dist * 0.05f, dist * 3.f);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        // With no blending, a part's alpha goes into the picture as it is, and parts need no
        // sorting.
        glDisable(GL_BLEND);
        glUseProgram(I.mesh.id);
        I.mesh.M4("uViewProj", proj * view);
        // Lights are fixed here, not taken from the scene, so a model looks alike whatever the
        // scene's lighting. DrawFrame sets these uniforms again for each camera, so nothing leaks
        // into the next frame.
        I.mesh.V3("uKeyDir", glm::normalize(Vec3(0.4f, -0.8f, 0.6f)));
        I.mesh.V3("uKeyColor", Vec3(0.75f));
        I.mesh.V3("uFillDir", glm::normalize(Vec3(-0.6f, -0.2f, 0.3f)));
        I.mesh.V3("uFillColor", Vec3(0.25f));
        I.mesh.V3("uAmbient", Vec3(0.45f));
        I.mesh.V3("uCamPos", eye);
        // Alpha 0 switches fog off; the distant range below just keeps its formula well defined.
        I.mesh.V4("uFog", Vec4(0.f));
        I.mesh.V2("uFogRange", Vec2(1e6f, 1e7f));
        for (const auto& p : parts) {
            auto* g = I.Upload(p.mesh);
            I.mesh.M4("uModel", p.model);
            I.mesh.M3("uNormalMat", glm::transpose(glm::inverse(glm::mat3(p.model))));
            I.mesh.V4("uTint", RGBA(p.color));
            I.mesh.I("uUnlit", p.unlit ? 1 : 0);
            glBindVertexArray(g->vao);
            glDrawElements(GL_TRIANGLES, g->count, GL_UNSIGNED_INT, nullptr);
        }
        glBindVertexArray(0);
    }
    Bitmap img = t.Read();
    // The target stays in the cache instead of being destroyed, so it has to be unbound by hand.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return img;
}

}  // namespace engine
