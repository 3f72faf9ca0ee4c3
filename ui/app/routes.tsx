// The routes: every view renders inside the layout; an unknown path shows the Overview and keeps its address.
import type { ComponentType } from 'react';
import type { RouteObject } from 'react-router';
import { CandidateWorkspaceView } from '@/views/decide/candidates/CandidateWorkspaceView';
import { BreedDesignerView } from '@/views/decide/breed-designer/BreedDesignerView';
import { CrossLabView } from '@/views/decide/cross-lab/CrossLabView';
import { LineExplorerView } from '@/views/explore/lines/LineExplorerView';
import { ModelInsightsView } from '@/views/explore/model-insights/ModelInsightsView';
import { OverviewView } from '@/views/explore/overview/OverviewView';
import { PedigreeExplorerView } from '@/views/explore/pedigree/PedigreeExplorerView';
import { AboutView } from '@/shell/pages/AboutView';
import { SettingsView } from '@/shell/pages/SettingsView';
import { AppLayout } from '@/shell/AppLayout';

export interface RouteViews {
  overview: ComponentType;
  lines: ComponentType;
  pedigree: ComponentType;
  crossLab: ComponentType;
  breedDesigner: ComponentType;
  candidates: ComponentType;
  modelInsights: ComponentType;
  settings: ComponentType;
  about: ComponentType;
}

export const appViews: RouteViews = {
  overview: OverviewView,
  lines: LineExplorerView,
  pedigree: PedigreeExplorerView,
  crossLab: CrossLabView,
  breedDesigner: BreedDesignerView,
  candidates: CandidateWorkspaceView,
  modelInsights: ModelInsightsView,
  settings: SettingsView,
  about: AboutView,
};

export function createAppRoutes(views: RouteViews = appViews): RouteObject[] {
  const { overview: Overview } = views;
  const child = (path: string, View: ComponentType): RouteObject => ({ path, element: <View /> });
  return [
    {
      path: '/',
      element: <AppLayout />,
      children: [
        { index: true, element: <Overview /> },
        child('lines', views.lines),
        child('pedigree', views.pedigree),
        child('cross-lab', views.crossLab),
        child('breed-designer', views.breedDesigner),
        child('candidates', views.candidates),
        child('model-insights', views.modelInsights),
        child('settings', views.settings),
        child('about', views.about),
        child('*', Overview),
      ],
    },
  ];
}
