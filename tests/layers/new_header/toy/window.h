/*
 * Declares window_rows, whose definition in window.cpp returns one.
 */
#pragma once

int window_rows();
