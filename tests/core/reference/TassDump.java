// Throw-away driver for the TASS 1.7 reference values of tests/core/moons_test.cpp: runs the Java evaluation
// of the theory (package com.obliquity.astronomy.tass17, see tests/core/reference/tass17_reference.md) for the
// Julian days (TT) given and prints, for each, the offsets of the eight satellites from Saturn in the J2000
// ecliptic and equinox (x to the equinox, z to the ecliptic pole), km: "row JD index x y z".
import com.obliquity.astronomy.tass17.TASSElements;
import com.obliquity.astronomy.tass17.TASSTheory;

public class TassDump {
    public static void main(String[] args) throws Exception {
        final double kmPerAu = 149597870.66;
        TASSTheory theory = new TASSTheory();
        TASSElements[] elements = new TASSElements[8];
        double[] position = new double[3];
        for (String arg : args) {
            double jd = Double.parseDouble(arg);
            theory.calculateElementsForAllSatellites(jd, elements);
            for (int k = 0; k < 8; k++) {
                theory.calculatePositionAndVelocity(k, elements[k], position, null);
                System.out.printf("row %.4f %d %.6f %.6f %.6f%n", jd, k, position[0] * kmPerAu,
                                  position[1] * kmPerAu, position[2] * kmPerAu);
            }
        }
    }
}
