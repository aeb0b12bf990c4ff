/*
 * Builds a trace from its names and rate; each added segment is held in its own allocation, owned
 * by the trace.
 */
#include "viewer/model/Trace.h"

#include <utility>

CTrace::CTrace(std::string station_, std::string channel_, double rate_)
    : station(std::move(station_)), channel(std::move(channel_)), rate(rate_)
{
}

void CTrace::AddSegment(const WfdiscRow& row)
{
    segments.push_back(std::make_unique<CWfdiscSegment>(row));
}
