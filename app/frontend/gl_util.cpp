/*
 * Builds shader programs from source, creates GL objects in typed wrappers, refills buffers and
 * sets uniforms by value type. Everything here needs a current GL context. A program compiles both
 * stages and then links; the first failure releases what was made and throws with the driver's
 * log.
 */
#include "app/frontend/gl_util.h"

#include <glm/gtc/type_ptr.hpp>
#include <vector>

#include "app/frontend/error.h"

namespace hl::frontend::gl {

namespace {

std::string shader_log(GLuint shader) {
    GLint len = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &len);
    // The length counts the terminating null. At least one zeroed byte is kept, so an empty log
    // gives an empty string.
    std::vector<char> buf(static_cast<std::size_t>(len > 1 ? len : 1));
    glGetShaderInfoLog(shader, len, nullptr, buf.data());
    return std::string(buf.data());
}

GLuint compile(const char* program, GLenum stage, const char* src) {
    GLuint s = glCreateShader(stage);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // The log has to be read before the shader is deleted.
        std::string log = shader_log(s);
        glDeleteShader(s);
        throw FrontendError(std::string("shader '") + program + "' (" +
                            (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                            ") does not compile: " + log);
    }
    return s;
}

}  // namespace

Program::Program(const char* name, const char* vertex_src, const char* fragment_src) {
    GLuint vs = compile(name, GL_VERTEX_SHADER, vertex_src);
    GLuint fs = 0;
    try {
        fs = compile(name, GL_FRAGMENT_SHADER, fragment_src);
    } catch (...) {
        // The vertex shader is still a bare name here, so nothing else would free it.
        glDeleteShader(vs);
        throw;
    }
    id_ = glCreateProgram();
    glAttachShader(id_, vs);
    glAttachShader(id_, fs);
    glLinkProgram(id_);
    // Attached shaders are only marked for deletion and go when the program does.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(id_, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> buf(static_cast<std::size_t>(len > 1 ? len : 1));
        glGetProgramInfoLog(id_, len, nullptr, buf.data());
        // A destructor does not run for a constructor that throws, so the program is deleted by
        // hand.
        glDeleteProgram(id_);
        id_ = 0;
        throw FrontendError(std::string("shader '") + name + "' does not link: " + buf.data());
    }
}

Program::~Program() {
    if (id_) glDeleteProgram(id_);
}

Buffer make_buffer() {
    GLuint id = 0;
    glGenBuffers(1, &id);
    return Buffer(id);
}

VertexArray make_vertex_array() {
    GLuint id = 0;
    glGenVertexArrays(1, &id);
    return VertexArray(id);
}

Texture make_texture() {
    GLuint id = 0;
    glGenTextures(1, &id);
    return Texture(id);
}

Framebuffer make_framebuffer() {
    GLuint id = 0;
    glGenFramebuffers(1, &id);
    return Framebuffer(id);
}

void stream(GLenum target, GLuint buffer, const void* data, std::size_t bytes) {
    glBindBuffer(target, buffer);
    // Fresh storage lets the driver keep the old contents for draws still reading them, instead of
    // waiting. The buffer stays bound afterwards.
    glBufferData(target, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_DRAW);
    if (bytes > 0) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

// The overloads act on the program in use; GL silently ignores location -1.
void set_uniform(GLint loc, float v) {
    glUniform1f(loc, v);
}
void set_uniform(GLint loc, glm::vec2 v) {
    glUniform2f(loc, v.x, v.y);
}
void set_uniform(GLint loc, glm::vec3 v) {
    glUniform3f(loc, v.x, v.y, v.z);
}
void set_uniform(GLint loc, glm::vec4 v) {
    glUniform4f(loc, v.x, v.y, v.z, v.w);
}
void set_uniform(GLint loc, const glm::mat4& m) {
    // No transpose: glm stores matrices by column, as GL expects.
    glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(m));
}
void set_uniform(GLint loc, int v) {
    glUniform1i(loc, v);
}

}  // namespace hl::frontend::gl
