package nl.hollowbrook.field;

/** Figurative constants: none is needed here. */
public final class FigurativeConstants {
   private FigurativeConstants() {}
}
