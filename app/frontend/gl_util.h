// Small OpenGL helpers shared inside the front end: shader programs and
// buffers that clean up after themselves. Needs a current GL context.
#pragma once

#include <epoxy/gl.h>

#include <glm/glm.hpp>
#include <string>
#include <utility>

namespace hl::frontend::gl {

/// A linked shader program; raises FrontendError with the driver's log when
/// a stage does not compile or the program does not link.
class Program {
  public:
    Program() = default;
    Program(const char* name, const char* vertex_src, const char* fragment_src);
    ~Program();
    Program(Program&& o) noexcept : id_(std::exchange(o.id_, 0)) {}
    Program& operator=(Program&& o) noexcept {
        std::swap(id_, o.id_);
        return *this;
    }

    void use() const { glUseProgram(id_); }
    GLint uniform(const char* name) const { return glGetUniformLocation(id_, name); }
    GLuint id() const { return id_; }

  private:
    GLuint id_ = 0;
};

/// Owns one GL object name, deleted with `Deleter` (such as glDeleteBuffers).
template <void (*Deleter)(GLsizei, const GLuint*)>
class Name {
  public:
    Name() = default;
    explicit Name(GLuint id) : id_(id) {}
    ~Name() {
        if (id_) Deleter(1, &id_);
    }
    Name(Name&& o) noexcept : id_(std::exchange(o.id_, 0)) {}
    Name& operator=(Name&& o) noexcept {
        std::swap(id_, o.id_);
        return *this;
    }
    GLuint get() const { return id_; }
    operator GLuint() const { return id_; }

  private:
    GLuint id_ = 0;
};

inline void delete_buffers(GLsizei n, const GLuint* ids) {
    glDeleteBuffers(n, ids);
}
inline void delete_vertex_arrays(GLsizei n, const GLuint* ids) {
    glDeleteVertexArrays(n, ids);
}
inline void delete_textures(GLsizei n, const GLuint* ids) {
    glDeleteTextures(n, ids);
}
inline void delete_framebuffers(GLsizei n, const GLuint* ids) {
    glDeleteFramebuffers(n, ids);
}

using Buffer = Name<delete_buffers>;
using VertexArray = Name<delete_vertex_arrays>;
using Texture = Name<delete_textures>;
using Framebuffer = Name<delete_framebuffers>;

Buffer make_buffer();
VertexArray make_vertex_array();
Texture make_texture();
Framebuffer make_framebuffer();

/// Uploads `bytes` to a buffer that is refilled every frame: the old storage
/// is orphaned so the driver need not wait for draws that still read it.
void stream(GLenum target, GLuint buffer, const void* data, std::size_t bytes);

void set_uniform(GLint loc, float v);
void set_uniform(GLint loc, glm::vec2 v);
void set_uniform(GLint loc, glm::vec3 v);
void set_uniform(GLint loc, glm::vec4 v);
void set_uniform(GLint loc, const glm::mat4& m);
void set_uniform(GLint loc, int v);

}  // namespace hl::frontend::gl
