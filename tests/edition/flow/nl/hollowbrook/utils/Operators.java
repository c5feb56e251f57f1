package nl.hollowbrook.utils;

/** Operators: none is needed here. */
public final class Operators {
   private Operators() {}
}
