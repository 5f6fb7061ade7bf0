/*
 * Steps two multiply-with-carry words per draw, each with its low 16 bits as digit and the rest as
 * carry.
 */
#include "base/core/QVRandomNumberGenerator.h"

QVRandomNumberGenerator::QVRandomNumberGenerator(uint64_t seed)
{
    reseed(seed);
}

void QVRandomNumberGenerator::reseed(uint64_t seed)
{
    m_seed = seed;
    reset();
}

void QVRandomNumberGenerator::reset()
{
    m_w = m_seed;
    m_z = kInitialZ;
}

uint32_t QVRandomNumberGenerator::nextRandomUInt()
{
    // Unsigned 64-bit arithmetic throughout, so every wrap-around is defined.
    m_z = uint64_t { 38969 } * (m_z & 0xFFFF) + (m_z >> 16);
    m_w = uint64_t { 18000 } * (m_w & 0xFFFF) + (m_w >> 16);
    // The cut to 32 bits leaves m_z's low half on top, with m_w added whole.
    return static_cast<uint32_t>((m_z << 16) + m_w);
}

float QVRandomNumberGenerator::nextRandomFloat()
{
    return static_cast<float>(nextRandomUInt() & 0x7FFF) / 32767.0f;
}
